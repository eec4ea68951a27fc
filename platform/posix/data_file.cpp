// Data files on POSIX systems: plain descriptors, and rename() for the final replace.
#include "platform/data_file.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Undoes the shift by one that Handle applies.
int Descriptor(DataFileHandle file) {
    return static_cast<int>(reinterpret_cast<intptr_t>(file)) - 1;
}
// A descriptor travels inside the pointer, raised by one because 0 is a valid descriptor and would
// otherwise look like the nullptr that means failure.
DataFileHandle Handle(int fd) {
    return reinterpret_cast<DataFileHandle>(static_cast<intptr_t>(fd) + 1);
}
} // namespace

DataFileHandle OpenDataFileForRead(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    // Opening a directory for reading succeeds on POSIX, so it has to be turned away here.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    return Handle(fd);
}

DataFileHandle CreateDataFile(const std::string &path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? nullptr : Handle(fd);
}

uint32_t DataFileSize(DataFileHandle file, bool &ok) {
    struct stat info {};
    // Sizes above 0xFFFFFFFF are refused rather than cut to 32 bits.
    ok = fstat(Descriptor(file), &info) == 0 && info.st_size >= 0 && info.st_size <= 0xFFFFFFFF;
    return ok ? static_cast<uint32_t>(info.st_size) : 0;
}

// Returns the bytes read, 0 at the end of the file or -1 on failure; a read interrupted by a
// signal is repeated.
long ReadDataFile(DataFileHandle file, void *buffer, std::size_t size) {
    for (;;) {
        ssize_t got = read(Descriptor(file), buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        return static_cast<long>(got);
    }
}

bool WriteDataFile(DataFileHandle file, const void *buffer, std::size_t size) {
    const char *bytes = static_cast<const char *>(buffer);
    // One write() may take only part of the data, so the loop goes on with the rest.
    while (size > 0) {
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
    return close(Descriptor(file)) == 0;
}

// rename() puts the new file over an existing one in one step, but only within one file system.
bool ReplaceDataFile(const std::string &from, const std::string &to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

void RemoveDataFile(const std::string &path) {
    unlink(path.c_str());
}

bool ExistingFileWritable(const std::string &path) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    // A missing file counts as writable; the test itself neither creates nor truncates anything.
    return errno == ENOENT;
}

const char *const PathSeparators = "/";
