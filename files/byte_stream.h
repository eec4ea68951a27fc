// Buffered byte source and sink over a data file (or over memory in tests), so that the readers
// can take a line or a byte at a time and the writers hand over one record at a time without a
// system call for each.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/data_file.h"

class ByteSource {
public:
    // Reads the open `file` from where it stands; the file stays open and owned by the caller.
    explicit ByteSource(DataFileHandle file);
    // Reads the bytes of `data`, which must outlive the source.
    explicit ByteSource(const std::string &data);
    ByteSource(const ByteSource &) = delete;
    ByteSource &operator=(const ByteSource &) = delete;

    // The next byte, or -1 at the end of the file (a read error ends the file too, see Failed).
    int ReadByte() { return next_ < end_ ? *next_++ : Refill(); }
    // Up to `size` bytes into `out`; fewer only at the end of the file.
    std::size_t ReadBlock(uint8_t *out, std::size_t size);
    // Reads up to and including the next `stop` byte, or to the end of the file; the first `room`
    // of those bytes go to `out` and their number to `kept`, the rest are dropped. Returns how
    // many bytes were read.
    std::size_t ReadThrough(uint8_t stop, uint8_t *out, std::size_t room, std::size_t &kept);
    // Passes over a UTF-8 byte order mark when the bytes still to be read begin with one.
    void SkipUtf8Mark();
    // True when the system reported an error while reading.
    bool Failed() const { return failed_; }
    // From now on every refill reports the bytes read so far of `total` (the file's size) to the
    // progress window, as a load's progress.
    void ReportProgressOf(uint64_t total) { total_ = total; }

private:
    int Refill();
    // Fills the empty buffer; false at the end of the file.
    bool Fill();
    DataFileHandle file_ = nullptr;
    const uint8_t *next_ = nullptr;
    const uint8_t *end_ = nullptr;
    bool failed_ = false;
    uint64_t read_ = 0;
    uint64_t total_ = 0;
    uint8_t buffer_[64 * 1024];
};

class ByteSink {
public:
    // Writes to the open `file`; the file stays owned by the caller.
    explicit ByteSink(DataFileHandle file);
    // Appends to `out` (tests, benchmarks).
    explicit ByteSink(std::string &out);
    ByteSink(const ByteSink &) = delete;
    ByteSink &operator=(const ByteSink &) = delete;

    void Write(const void *data, std::size_t size);
    void Write(const std::string &text) { Write(text.data(), text.size()); }
    // Hands everything buffered to the file; false when any write so far has failed. Writers call
    // it before the file is closed.
    bool Flush();
    bool Failed() const { return failed_; }
    // From now on every hand-over to the file reports `done()` of `total` (the image bytes a
    // save writes) to the progress window, as a save's progress.
    void ReportProgressOf(uint64_t total, uint64_t (*done)()) {
        total_ = total;
        done_ = done;
    }

private:
    void Report();
    DataFileHandle file_ = nullptr;
    std::string *memory_ = nullptr;
    uint64_t total_ = 0;
    uint64_t (*done_)() = nullptr;
    std::size_t used_ = 0;
    bool failed_ = false;
    uint8_t buffer_[64 * 1024];
};
