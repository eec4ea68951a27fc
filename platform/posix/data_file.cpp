// Data files on POSIX systems: plain descriptors, and rename() for the final replace.
#include "platform/data_file.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Undoes the shift made by Handle, so handle value 4 gives descriptor 3. A null handle gives -1,
// which is no valid descriptor.
int Descriptor(DataFileHandle file) {
    return static_cast<int>(reinterpret_cast<intptr_t>(file)) - 1;
}
// Adding one keeps descriptor 0 apart from nullptr, which the open functions return on failure:
// descriptor 0 becomes handle value 1.
DataFileHandle Handle(int fd) {
    return reinterpret_cast<DataFileHandle>(static_cast<intptr_t>(fd) + 1);
}
} // namespace

DataFileHandle OpenDataFileForRead(const std::string &path) {
    // O_NONBLOCK: a FIFO would otherwise hold the open until someone writes to it, and a terminal
    // until its line comes up. On a regular file the flag changes nothing.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    // Asked of the open descriptor rather than the path, so the file judged is the one that will
    // be read, even if the name is given to another file meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    return Handle(fd);
}

DataFileHandle CreateDataFile(const std::string &path) {
    // O_TRUNC empties an existing file at once, so its old contents are gone before the first
    // write. CreateFileBeside leaves the target as it is.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? nullptr : Handle(fd);
}

// The new file gets the target's path plus a suffix, so it lies in the same directory and the
// rename in ReplaceDataFile does not have to cross file systems, which rename() cannot do. On
// success `temporaryPath` names a file that the caller has to rename or remove.
DataFileHandle CreateFileBeside(const std::string &target, std::string &temporaryPath) {
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return nullptr;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryPath = target + "." + RandomNameTag() + ".tmp";
        // O_EXCL makes the open fail where the name is already taken, so no other file is
        // overwritten. Only that clash is worth another random tag; any other error ends the loop.
        int fd =
            open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        // The replaced file's permissions, so that a file kept private stays private; a new file
        // gets what the umask leaves of 0666, as any file we create.
        if (exists && fchmod(fd, old.st_mode & 0777) != 0) {
            close(fd);
            unlink(temporaryPath.c_str());
            break;
        }
        return Handle(fd);
    }
    temporaryPath.clear();
    return nullptr;
}

uint32_t DataFileSize(DataFileHandle file, bool &ok) {
    struct stat info {};
    ok = fstat(Descriptor(file), &info) == 0 && info.st_size >= 0;
    if (!ok)
        return 0;
    // A size beyond 32 bits is held at the maximum instead of wrapping: 5 GiB gives 0xFFFFFFFF,
    // where a bare cast would give 1 GiB.
    return info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(info.st_size);
}

long ReadDataFile(DataFileHandle file, void *buffer, std::size_t size) {
    for (;;) {
        ssize_t got = read(Descriptor(file), buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        // May be fewer bytes than asked for; 0 means the end of the file and -1 an error.
        return static_cast<long>(got);
    }
}

bool WriteDataFile(DataFileHandle file, const void *buffer, std::size_t size) {
    const char *bytes = static_cast<const char *>(buffer);
    while (size > 0) {
        // One call may take only part of the data: if 600 of 1000 bytes go out, the next round
        // offers the remaining 400.
        ssize_t put = write(Descriptor(file), bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool RewindDataFile(DataFileHandle file) {
    return lseek(Descriptor(file), 0, SEEK_SET) == 0;
}

bool CloseDataFile(DataFileHandle file) {
    // The result matters after writing, since some file systems report a failed write only at
    // close.
    return close(Descriptor(file)) == 0;
}

bool ReplaceDataFile(const std::string &from, const std::string &to) {
    // An existing `to` is replaced in one step, so whoever opens it finds either the old file or
    // the new one.
    return rename(from.c_str(), to.c_str()) == 0;
}

void RemoveDataFile(const std::string &path) {
    unlink(path.c_str());
}

bool PathExists(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

bool ExistingFileWritable(const std::string &path) {
    struct stat info {};
    // A missing file counts as writable here; whether its directory allows creating it is not
    // tested.
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISREG(info.st_mode))
        return false;
    // Non-blocking for the moment between the stat and the open in which a FIFO could take the
    // file's place.
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool IsSymbolicLink(const std::string &path) {
    struct stat info {};
    // lstat looks at the link itself, so a link whose target is missing is still found here, while
    // PathExists says false for it.
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

PathKind KindOfPath(const std::string &path) {
    struct stat info {};
    // Links are followed, so the kind is that of the target, and a link to nothing is Missing.
    if (stat(path.c_str(), &info) != 0)
        return errno == ELOOP                        ? PathKind::LinkLoop
               : errno == ENOENT || errno == ENOTDIR ? PathKind::Missing
               : errno == EACCES                     ? PathKind::NoAccess
                                                     : PathKind::Other;
    if (S_ISREG(info.st_mode))
        return PathKind::Regular;
    if (S_ISDIR(info.st_mode))
        return PathKind::Directory;
    if (S_ISFIFO(info.st_mode))
        return PathKind::Fifo;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return PathKind::Device;
    if (S_ISSOCK(info.st_mode))
        return PathKind::Socket;
    return PathKind::Other;
}

const char *const PathSeparators = "/";
