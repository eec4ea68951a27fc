// The parts of the data file seam that are the same on every system: the names of what stands at
// a path, the random part of a temporary name, and a file replaced whole.
#include "platform/data_file.h"

#include <cstdio>
#include <random>

const char *PathKindText(PathKind kind) {
    switch (kind) {
    case PathKind::Missing:
        return "missing";
    case PathKind::Regular:
        return "";
    case PathKind::Directory:
        return "a directory";
    case PathKind::Fifo:
        return "a FIFO";
    case PathKind::Device:
        return "a device";
    case PathKind::Socket:
        return "a socket";
    case PathKind::LinkLoop:
        return "a loop of symbolic links";
    case PathKind::NoAccess:
        return "out of reach (no permission)";
    case PathKind::Other:
        break;
    }
    return "not a regular file";
}

std::string RandomNameTag() {
    // The system's own source: a name another user could foresee is one they could plant a link
    // under before we create it (O_EXCL still refuses it, but then the save fails).
    std::random_device source;
    char text[20];
    std::snprintf(text, sizeof text, "%08x%08x", static_cast<unsigned>(source()),
                  static_cast<unsigned>(source()));
    return text;
}

bool ReplaceFileWith(const std::string &path, const std::string &bytes) {
    std::string temporary;
    DataFileHandle file = CreateFileBeside(path, temporary);
    if (file == nullptr)
        return false;
    bool ok = WriteDataFile(file, bytes.data(), bytes.size());
    ok = CloseDataFile(file) && ok;
    if (ok && ReplaceDataFile(temporary, path))
        return true;
    RemoveDataFile(temporary);
    return false;
}
