// The 16-bit sum, CRC-32 and SHA-256 (FIPS 180-4) of image ranges.
#include "buffer/checksums.h"

#include <cstdio>
#include <cstring>

// The 32-bit sum may wrap without harm, since 2^32 is a multiple of 2^16 and the low 16 bits stay
// right. 300 bytes of FF add up to 12AD4 and give 2AD4.
uint16_t Sum16(const uint8_t *data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    return static_cast<uint16_t>(sum);
}

namespace {
// Entry n is what eight single-bit steps make of n, lowest bit first, so Crc32 can advance a whole
// byte per lookup. Entry 128 shifts down to 1 in seven steps, and the eighth turns it into
// EDB88320.
struct CrcTable {
    uint32_t entry[256];
    CrcTable() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[n] = c;
        }
    }
};
// Filled during static initialisation, so Crc32 must not be called from another file's static
// initialisers, whose order is not fixed.
const CrcTable Crc;

constexpr uint32_t RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Needs n from 1 to 31, as a shift by 32 is undefined; the calls here use 2 to 25.
uint32_t Rotr(uint32_t x, int n) {
    return x >> n | x << (32 - n);
}
} // namespace

uint32_t Crc32(const uint8_t *data, size_t size, uint32_t crc) {
    // Turns the 0 of a first piece into the starting value FFFFFFFF, and undoes the final
    // inversion of an earlier piece so that its register continues. With size 0 the value comes
    // back unchanged.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = Crc.entry[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
      pending_{} {}

void Sha256::Block(const uint8_t *block) {
    uint32_t w[64];
    // Words are read big-endian whatever the machine's order. The top byte is widened first
    // because shifting it by 24 as an int could reach the sign bit.
    for (int i = 0; i < 16; ++i)
        w[i] = static_cast<uint32_t>(block[4 * i]) << 24 | block[4 * i + 1] << 16 |
               block[4 * i + 2] << 8 | block[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ w[i - 15] >> 3;
        uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ w[i - 2] >> 10;
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t v[8];
    std::memcpy(v, state_, sizeof v);
    for (int i = 0; i < 64; ++i) {
        uint32_t s1 = Rotr(v[4], 6) ^ Rotr(v[4], 11) ^ Rotr(v[4], 25);
        uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        uint32_t t1 = v[7] + s1 + choice + RoundConstants[i] + w[i];
        uint32_t s0 = Rotr(v[0], 2) ^ Rotr(v[0], 13) ^ Rotr(v[0], 22);
        uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        // Moves every working variable down one place, so v[4] now holds the old v[3], to which t1
        // is added. The sums above need the old values and must come before this.
        std::memmove(v + 1, v, 7 * sizeof v[0]);
        v[4] += t1;
        v[0] = t1 + s0 + majority;
    }
    for (int i = 0; i < 8; ++i)
        state_[i] += v[i];
}

void Sha256::Update(const uint8_t *data, size_t size) {
    totalBytes_ += size;
    while (size > 0) {
        // Whole blocks are hashed straight from the caller's memory, but only with nothing
        // pending, or bytes would be hashed out of order.
        if (pendingSize_ == 0 && size >= 64) {
            Block(data);
            data += 64;
            size -= 64;
            continue;
        }
        // With 60 bytes pending and 100 given, 4 complete the pending block, 64 go directly and 32
        // stay pending.
        size_t take = 64 - pendingSize_ < size ? 64 - pendingSize_ : size;
        std::memcpy(pending_ + pendingSize_, data, take);
        pendingSize_ += take;
        data += take;
        size -= take;
        if (pendingSize_ == 64) {
            Block(pending_);
            pendingSize_ = 0;
        }
    }
}

Sha256Digest Sha256::Final() {
    // Taken before the padding passes through Update, which adds to totalBytes_.
    const uint64_t bits = totalBytes_ * 8;
    // Room for the worst case: 56 pending bytes need 64 of padding plus 8 of length.
    uint8_t tail[72] = {0x80};
    // Pads to 56 bytes past a block boundary, then the length in bits, big-endian.
    size_t padding = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
    for (int i = 0; i < 8; ++i)
        tail[padding + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    // Ends exactly on a block boundary, so nothing stays pending: after 3 bytes, 53 of padding and
    // 8 of length make 64.
    Update(tail, padding + 8);
    Sha256Digest digest;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
    return digest;
}

Sha256Digest Sha256Of(const uint8_t *data, size_t size) {
    Sha256 sha;
    sha.Update(data, size);
    return sha.Final();
}

std::string Sum16Text(uint16_t sum) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", sum);
    return text;
}

std::string Crc32Text(uint32_t crc) {
    char text[12];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
    return text;
}

std::string DigestText(const Sha256Digest &digest) {
    std::string text;
    char pair[3];
    for (uint8_t byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

ImageChecksums ChecksumRange(const uint8_t *image, uint32_t first, uint32_t last) {
    ImageChecksums sums;
    sums.first = first;
    sums.last = last;
    // Both ends count, so 100 to 1FF hex is 256 bytes and first equal to last is one.
    const size_t size = static_cast<size_t>(last - first) + 1;
    sums.sum16 = Sum16(image + first, size);
    sums.crc32 = Crc32(image + first, size);
    sums.sha256 = Sha256Of(image + first, size);
    return sums;
}

std::string ChecksumText(const ImageChecksums &sums) {
    return "Sum16:   " + Sum16Text(sums.sum16) + "\nCRC-32:  " + Crc32Text(sums.crc32) +
           "\nSHA-256: " + DigestText(sums.sha256);
}
