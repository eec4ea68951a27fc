// Checksums of an image range that a user can compare with other tools: the programmer's 16-bit
// sum as its replies show it, CRC-32 as zlib, gzip and `crc32` compute it, and SHA-256 as
// `sha256sum` prints it. Pure: bytes in, values out.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The sum the programmer reports after a read, write or compare: every byte added, low 16 bits.
uint16_t Sum16(const uint8_t *data, size_t size);

// CRC-32 (reflected polynomial 0xEDB88320, initial and final inversion). `crc` is the value of
// the bytes before `data`, so a long range can be fed in pieces; 0 for the first piece.
uint32_t Crc32(const uint8_t *data, size_t size, uint32_t crc = 0);

using Sha256Digest = std::array<uint8_t, 32>;

// SHA-256 of a range in pieces: Update as often as needed, then Final once.
class Sha256 {
public:
    Sha256();
    void Update(const uint8_t *data, size_t size);
    Sha256Digest Final();

private:
    void Block(const uint8_t *block);
    uint32_t state_[8];
    uint8_t pending_[64];
    size_t pendingSize_ = 0;
    uint64_t totalBytes_ = 0;
};
Sha256Digest Sha256Of(const uint8_t *data, size_t size);

// Each value as its own tool prints it: the sum in four upper-case digits as the programmer's
// replies show it, CRC-32 in eight lower-case digits as `crc32` prints it, the digest in 64
// lower-case digits as `sha256sum` prints it.
std::string Sum16Text(uint16_t sum);
std::string Crc32Text(uint32_t crc);
std::string DigestText(const Sha256Digest &digest);

struct ImageChecksums {
    uint32_t first = 0, last = 0; // the range, both ends included
    uint16_t sum16 = 0;
    uint32_t crc32 = 0;
    Sha256Digest sha256{};
};
// The three checksums of `image` from `first` to `last` (both included; callers keep first <=
// last inside the memory `image` points to).
ImageChecksums ChecksumRange(const uint8_t *image, uint32_t first, uint32_t last);

// The three values as lines: "Sum16:   01DD\nCRC-32:  cbf43926\nSHA-256: 15e2...".
std::string ChecksumText(const ImageChecksums &sums);
