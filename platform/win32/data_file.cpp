// Data files on Windows: unshared file handles, and MoveFileEx for the final replace.
#include "platform/data_file.h"

#include <windows.h>

namespace {
// Wraps the Win32 file calls behind an opaque handle, where null means the file could not be
// opened. Paths come in as UTF-8 and are widened for each call that takes one. A handle from
// either open function stays with the caller until CloseDataFile. Files are opened unshared, so a
// file must be closed before ReplaceDataFile can move it.
std::wstring Wide(const std::string &utf8) {
    // The first call only measures; with an explicit length, n counts no terminator.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}
HANDLE Win(DataFileHandle file) {
    return static_cast<HANDLE>(file);
}
} // namespace

DataFileHandle OpenDataFileForRead(const std::string &path) {
    // Other readers are let in (stations of one job load its data file at once); writers not.
    HANDLE h =
        CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    // A pipe or a device (CON, NUL, a COM port) opens as a file would, and reading it waits or
    // never ends.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return nullptr;
    }
    return h;
}

DataFileHandle CreateFileBeside(const std::string &target, std::string &temporaryPath) {
    const std::wstring wideTarget = Wide(target);
    const DWORD attributes = GetFileAttributesW(wideTarget.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return nullptr;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryPath = target + "." + RandomNameTag() + ".tmp";
        // CREATE_NEW fails on any name that exists, a link included, so nothing planted there is
        // written through.
        HANDLE h = CreateFileW(Wide(temporaryPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    temporaryPath.clear();
    return nullptr;
}

DataFileHandle CreateDataFile(const std::string &path) {
    // CREATE_ALWAYS empties an existing file at once, before anything is written.
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

uint32_t DataFileSize(DataFileHandle file, bool &ok) {
    LARGE_INTEGER size{};
    ok = GetFileSizeEx(Win(file), &size) != 0 && size.QuadPart >= 0;
    if (!ok)
        return 0;
    return size.QuadPart > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(size.QuadPart);
}

long ReadDataFile(DataFileHandle file, void *buffer, std::size_t size) {
    DWORD got = 0;
    if (!ReadFile(Win(file), buffer, static_cast<DWORD>(size), &got, nullptr))
        return -1;
    // 0 means the end of the file, which callers can tell from the -1 of an error.
    return static_cast<long>(got);
}

bool WriteDataFile(DataFileHandle file, const void *buffer, std::size_t size) {
    DWORD put = 0;
    // A partial write counts as a failure.
    return WriteFile(Win(file), buffer, static_cast<DWORD>(size), &put, nullptr) && put == size;
}

bool RewindDataFile(DataFileHandle file) {
    // Offset 0 can't be mistaken for the error value, so no GetLastError check is needed.
    return SetFilePointer(Win(file), 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

bool CloseDataFile(DataFileHandle file) {
    return CloseHandle(Win(file)) != 0;
}

bool ReplaceDataFile(const std::string &from, const std::string &to) {
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void RemoveDataFile(const std::string &path) {
    DeleteFileW(Wide(path).c_str());
}

bool PathExists(const std::string &path) {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ExistingFileWritable(const std::string &path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        const bool disk = GetFileType(h) == FILE_TYPE_DISK;
        CloseHandle(h);
        return disk;
    }
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool IsSymbolicLink(const std::string &path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

PathKind KindOfPath(const std::string &path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing
               : error == ERROR_CANT_RESOLVE_FILENAME                         ? PathKind::LinkLoop
               : error == ERROR_ACCESS_DENIED                                 ? PathKind::NoAccess
                                                                              : PathKind::Other;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return PathKind::Directory;
    // Pipes and devices answer GetFileAttributes as files do; only an open tells them apart.
    HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return PathKind::Regular;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_PIPE   ? PathKind::Fifo
           : type == FILE_TYPE_CHAR ? PathKind::Device
                                    : PathKind::Regular;
}

const char *const PathSeparators = "\\/:";
