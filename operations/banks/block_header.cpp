// Building and checking block headers.
#include "operations/banks/block_header.h"

#include <cstring>

// Builds the three kinds of header through one shared routine and judges received ones with the
// same sum, so both directions agree on the format. The sum wraps modulo 256 and is 0 for no
// bytes.
uint8_t ByteSum(const uint8_t *data, std::size_t size) {
    uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum = static_cast<uint8_t>(sum + data[i]);
    return sum;
}

namespace {
void Finish(uint8_t header[6], uint8_t kind, const uint8_t middle[3], uint8_t length) {
    header[0] = kind;
    std::memcpy(header + 1, middle, 3);
    header[4] = length;
    // Comes last because it covers the five bytes set above: the end header adds up to 0x11D, of
    // which 0x1D is kept.
    header[5] = ByteSum(header, 5);
}
} // namespace

void MakeFirstHeader(uint8_t header[6], uint32_t address, uint8_t length) {
    const uint8_t middle[3] = {static_cast<uint8_t>(address >> 16),
                               static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    Finish(header, HeaderFirst, middle, length);
}

void MakeNextHeader(uint8_t header[6], uint8_t length) {
    Finish(header, HeaderNext, reinterpret_cast<const uint8_t *>("000"), length);
}

void MakeEndHeader(uint8_t header[6]) {
    Finish(header, HeaderEnd, reinterpret_cast<const uint8_t *>("END"), 0);
}

uint8_t UploadHeaderAnswer(const uint8_t header[6]) {
    // Tested before the kind, so a garbled header gets 'S' whatever its other bytes seem to say.
    if (ByteSum(header, 5) != header[5])
        return HandshakeSumWrong;
    bool data = header[0] == HeaderFirst ||
                (header[0] == HeaderNext && std::memcmp(header + 1, "000", 3) == 0);
    // A data header of length 0 fails here and ends as 'P'.
    if (data && header[4] != 0)
        return HandshakeGo;
    if (header[0] == HeaderEnd && std::memcmp(header + 1, "END", 3) == 0 && header[4] == 0)
        return 0;
    return HandshakeHeaderWrong;
}
