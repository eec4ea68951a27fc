// File identities on Windows: the volume serial number and file index of an open handle, and the
// final path of the file. Under Wine both are given as a Linux qvprog on the same machine gives
// them, as far as Wine can tell, so that a log's home reads alike from either side.
#include "platform/file_identity.h"

#include <windows.h>

#include "platform/win32/text_codec.h"

namespace {

// Wine's own export, absent on Windows: the Unix name of a DOS path, on the process heap.
using UnixFileName = char *(CDECL *)(const wchar_t *);

UnixFileName WineUnixFileName() {
    static const UnixFileName call = [] {
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        return kernel ? reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(
                            GetProcAddress(kernel, "wine_get_unix_file_name")))
                      : nullptr;
    }();
    return call;
}

// The file opened for nothing but its attributes, shared every way so that no writer is kept out.
HANDLE OpenForIdentity(const std::string &path) {
    return CreateFileW(Utf8ToWide(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// "\\?\C:\x" is "C:\x" and "\\?\UNC\server\share\x" is "\\server\share\x".
std::wstring WithoutLongPrefix(const std::wstring &path) {
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
        return L"\\" + path.substr(7);
    }
    if (path.compare(0, 4, L"\\\\?\\") == 0) {
        return path.substr(4);
    }
    return path;
}

std::wstring FinalPath(const std::string &path) {
    const HANDLE file = OpenForIdentity(path);
    if (file != INVALID_HANDLE_VALUE) {
        std::wstring final(MAX_PATH, L'\0');
        DWORD n = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()),
                                            FILE_NAME_NORMALIZED);
        if (n >= final.size()) {
            final.assign(n + 1, L'\0');
            n = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()),
                                          FILE_NAME_NORMALIZED);
        }
        CloseHandle(file);
        if (n > 0 && n < final.size()) {
            final.resize(n);
            return WithoutLongPrefix(final);
        }
    }
    const std::wstring wide = Utf8ToWide(path);
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.assign(n + 1, L'\0');
        n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    full.resize(n < full.size() ? n : 0);
    return full.empty() ? wide : full;
}

} // namespace

std::string FileIdentity(const std::string &path) {
    const HANDLE file = OpenForIdentity(path);
    if (file == INVALID_HANDLE_VALUE) {
        return "";
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!ok) {
        return "";
    }
    const unsigned long long index =
        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    const std::string device =
        WineUnixFileName() ? "?"
                           : std::to_string(static_cast<unsigned long>(info.dwVolumeSerialNumber));
    return device + ":" + std::to_string(index);
}

std::string FilePlace(const std::string &path) {
    const std::wstring final = FinalPath(path);
    if (const UnixFileName unixName = WineUnixFileName()) {
        if (char *name = unixName(final.c_str())) {
            const std::string place(name);
            HeapFree(GetProcessHeap(), 0, name);
            return place;
        }
    }
    return WideToUtf8(final);
}
