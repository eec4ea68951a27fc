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
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

DataFileHandle CreateDataFile(const std::string &path) {
    // CREATE_ALWAYS empties an existing file at once, before anything is written.
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

uint32_t DataFileSize(DataFileHandle file, bool &ok) {
    LARGE_INTEGER size{};
    // A size above 0xFFFFFFFF fails instead of being truncated; 0 with ok set is an empty file.
    ok = GetFileSizeEx(Win(file), &size) != 0 && size.QuadPart <= 0xFFFFFFFFLL;
    return ok ? static_cast<uint32_t>(size.QuadPart) : 0;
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

bool ExistingFileWritable(const std::string &path) {
    // OPEN_EXISTING lets the probe neither create nor empty the file.
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return true;
    }
    DWORD error = GetLastError();
    // A file that does not exist yet counts as writable; a denied or locked one does not.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

const char *const PathSeparators = "\\/:";
