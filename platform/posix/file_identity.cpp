// File identities on POSIX: the device and inode numbers, and the canonical path.
#include "platform/file_identity.h"

#include <sys/stat.h>

#include <filesystem>

std::string FileIdentity(const std::string &path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return "";
    }
    // Inode numbers repeat across devices, so both are needed. Hard links and symbolic links to
    // one file give the same text.
    return std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(info.st_ino));
}

std::string FilePlace(const std::string &path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // Resolves the part of the path that exists and keeps the rest, so a file not yet created has
    // a place too.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
    return (ec ? absolute : canonical).lexically_normal().string();
}
