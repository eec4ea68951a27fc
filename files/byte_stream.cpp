// Buffered byte source and sink over a data file or memory.
#include "files/byte_stream.h"

#include <cstring>

#include "platform/ui.h"

// Moves file data through 64 KiB buffers, or straight from and to a string in memory. On the
// reading side every method drains the span between next_ and end_, and Fill replaces it only once
// it is empty. On the writing side records collect until one no longer fits, and the tail stays in
// the buffer until a final Flush. Errors are sticky: after a failure no further file read or write
// is tried.
ByteSource::ByteSource(DataFileHandle file) : file_(file) {}

ByteSource::ByteSource(const std::string &data)
    : next_(reinterpret_cast<const uint8_t *>(data.data())), end_(next_ + data.size()) {}

// Must be called only with next_ == end_, as it overwrites the buffer. A memory source has no
// file_, so its span is never refilled.
bool ByteSource::Fill() {
    if (file_ == nullptr || failed_)
        return false;
    long got = ReadDataFile(file_, buffer_, sizeof buffer_);
    if (got <= 0) {
        // Zero is the plain end of the file, a negative count an error; both end the source.
        failed_ = got < 0;
        file_ = nullptr; // the end stays the end
        return false;
    }
    next_ = buffer_;
    end_ = buffer_ + got;
    read_ += static_cast<uint64_t>(got);
    if (total_ != 0 && read_ <= total_)
        Ui().SetProgressAmount(read_, total_);
    return true;
}

void ByteSource::SkipUtf8Mark() {
    if (next_ == end_ && !Fill())
        return;
    // Called at the start of a file, where the buffer holds its first bytes.
    if (end_ - next_ >= 3 && next_[0] == 0xEF && next_[1] == 0xBB && next_[2] == 0xBF)
        next_ += 3;
}

int ByteSource::Refill() {
    return Fill() ? *next_++ : -1;
}

std::size_t ByteSource::ReadThrough(uint8_t stop, uint8_t *out, std::size_t room,
                                    std::size_t &kept) {
    std::size_t read = 0;
    kept = 0;
    for (;;) {
        if (next_ == end_ && !Fill())
            break;
        std::size_t available = static_cast<std::size_t>(end_ - next_);
        const void *found = std::memchr(next_, stop, available);
        std::size_t n =
            found != nullptr
                ? static_cast<std::size_t>(static_cast<const uint8_t *>(found) - next_ + 1)
                : available;
        // Once room is used up this is 0 while read still grows: a 10-byte line with room 4 gives
        // kept 4 and returns 10.
        std::size_t copied = n < room - kept ? n : room - kept;
        std::memcpy(out + kept, next_, copied);
        kept += copied;
        read += n;
        next_ += n;
        if (found != nullptr)
            break;
    }
    return read;
}

std::size_t ByteSource::ReadBlock(uint8_t *out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        if (next_ == end_) {
            // Refill also consumes the first byte of the new buffer, so it is stored here before
            // the block copy takes the rest.
            int c = Refill();
            if (c < 0)
                break;
            out[done++] = static_cast<uint8_t>(c);
            continue;
        }
        std::size_t n = static_cast<std::size_t>(end_ - next_);
        if (n > size - done)
            n = size - done;
        std::memcpy(out + done, next_, n);
        next_ += n;
        done += n;
    }
    return done;
}

ByteSink::ByteSink(DataFileHandle file) : file_(file) {}

ByteSink::ByteSink(std::string &out) : memory_(&out) {}

void ByteSink::Write(const void *data, std::size_t size) {
    if (memory_ != nullptr) {
        memory_->append(static_cast<const char *>(data), size);
        return;
    }
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    // With 65000 bytes held, 600 more would make 65600, over 65536, so the held bytes go out
    // first, which keeps the file in order.
    if (used_ + size > sizeof buffer_) {
        Flush();
        if (size >= sizeof buffer_) {
            if (!failed_ && !WriteDataFile(file_, bytes, size))
                failed_ = true;
            Report();
            return;
        }
    }
    std::memcpy(buffer_ + used_, bytes, size);
    used_ += size;
}

bool ByteSink::Flush() {
    if (used_ > 0 && file_ != nullptr && !failed_ && !WriteDataFile(file_, buffer_, used_))
        failed_ = true;
    // Emptied even after a failure, so that later writes still fit the buffer; those bytes are
    // dropped and failed_ tells of it.
    used_ = 0;
    Report();
    return !failed_;
}

void ByteSink::Report() {
    if (total_ == 0 || done_ == nullptr)
        return;
    const uint64_t done = done_();
    Ui().SetProgressAmount(done < total_ ? done : total_, total_);
}
