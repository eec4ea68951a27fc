// The image checksums against published vectors and against sha256sum and python3's zlib run on
// the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "buffer/checksums.h"

namespace {
// Checks the sum, CRC-32 and SHA-256 functions on fixed strings, on random data and on part of an
// image. Bytes lets the string cases reach functions that take raw bytes. For the random data,
// WriteTemp puts each block in a file while the expected lines are gathered in the same order, and
// OutputOf then runs the system tools over all the files and the two texts are compared. That test
// needs a shell with sha256sum, cut and python3.
const uint8_t *Bytes(const std::string &s) {
    return reinterpret_cast<const uint8_t *>(s.data());
}

// What a command prints.
std::string OutputOf(const std::string &command) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    // If the pipe can't be opened the result is empty, which makes the comparison with the
    // expected lines fail.
    if (!pipe)
        return out;
    char buffer[256];
    // fgets stops at a newline or after 255 characters, so a longer line arrives in pieces and is
    // joined again here.
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

// Returns the path even when the file could not be opened; the tool's output then lacks that entry
// and the comparison shows it.
std::string WriteTemp(const std::vector<uint8_t> &data, const std::string &name) {
    std::string path = ::testing::TempDir() + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file) {
        // An empty vector may have a null data pointer, so the write is skipped, but the file is
        // still created and length 0 is tested too.
        if (!data.empty())
            std::fwrite(data.data(), 1, data.size(), file);
        std::fclose(file);
    }
    return path;
}

} // namespace

TEST(Checksums, PublishedVectors) {
    struct Case {
        std::string data;
        uint16_t sum16;
        uint32_t crc32;
        const char *sha256;
    } cases[] = {
        {"", 0, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 0x126, 0x352441c2,
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"123456789", 0x1DD, 0xcbf43926,
         "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 0x16F8, 0x171a3f5f,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), static_cast<uint16_t>(1000000 * 97), 0xdc25bfbc,
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(256, '\xFF'), 0xFF00, 0xfea8a821, nullptr},
    };
    // The sum keeps the low 16 bits: a million times 97 is 97000000, which leaves 0x1A40, while
    // 256 bytes of FF give 0xFF00 without wrapping.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.substr(0, 20));
        EXPECT_EQ(c.sum16, Sum16(Bytes(c.data), c.data.size()));
        EXPECT_EQ(c.crc32, Crc32(Bytes(c.data), c.data.size()));
        if (c.sha256) {
            EXPECT_EQ(c.sha256, DigestText(Sha256Of(Bytes(c.data), c.data.size())));
        }
    }
}

// Every length around the padding's edges, fed whole and in uneven pieces, against the tools run
// once over all the files.
TEST(Checksums, EqualToSha256sumAndZlibOnTheSameBytes) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::vector<size_t> lengths;
    // SHA-256 pads with at least nine bytes in blocks of 64, so 55 bytes still fit one block and
    // 56 need a second. Lengths up to 130 cross that edge twice.
    for (size_t n = 0; n <= 130; ++n)
        lengths.push_back(n);
    lengths.insert(lengths.end(), {1000, 4095, 65536, 65537, 1 << 20});
    std::string files, expectedSha, expectedCrc;
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> data(length);
        for (uint8_t &b : data)
            b = static_cast<uint8_t>(random());
        files += " '" + WriteTemp(data, "checksums_test_" + std::to_string(length) + ".bin") + "'";
        const Sha256Digest whole = Sha256Of(data.data(), data.size());
        expectedSha += DigestText(whole) + "\n";
        expectedCrc += Crc32Text(Crc32(data.data(), data.size())) + "\n";

        Sha256 pieces;
        uint32_t crc = 0;
        // The step runs 1, 4, 13, 40, 24, 73 and so on; adding 1 after the remainder keeps it
        // between 1 and 97, so the loop always advances. The last piece is cut to what is left: 10
        // bytes go in as 1, 4 and 5.
        for (size_t at = 0, step = 1; at < length; at += step, step = step * 3 % 97 + 1) {
            const size_t n = std::min(step, length - at);
            pieces.Update(data.data() + at, n);
            // The CRC of the pieces so far is passed back in, starting from 0, and must end equal
            // to the CRC of the whole.
            crc = Crc32(data.data() + at, n, crc);
        }
        EXPECT_EQ(whole, pieces.Final());
        EXPECT_EQ(Crc32(data.data(), data.size()), crc);
    }
    EXPECT_EQ(expectedSha, OutputOf("sha256sum" + files + " | cut -d' ' -f1"));
    EXPECT_EQ(expectedCrc,
              OutputOf("python3 -c \"import sys,zlib\n"
                       "for f in sys.argv[1:]: print('%08x' % zlib.crc32(open(f,'rb').read()))\"" +
                       files));
}

TEST(Checksums, RangeOfAnImageAndItsText) {
    std::vector<uint8_t> image(0x100, 0xFF);
    const std::string digits = "123456789";
    std::copy(digits.begin(), digits.end(), image.begin() + 0x10);
    // Both ends are included, so 0x10 to 0x18 covers the nine digits.
    const ImageChecksums sums = ChecksumRange(image.data(), 0x10, 0x18);
    EXPECT_EQ(0x10u, sums.first);
    EXPECT_EQ(0x18u, sums.last);
    EXPECT_EQ("Sum16:   01DD\nCRC-32:  cbf43926\n"
              "SHA-256: 15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225",
              ChecksumText(sums));
    // One byte, at the last address.
    const ImageChecksums last = ChecksumRange(image.data(), 0xFF, 0xFF);
    EXPECT_EQ(0xFF, last.sum16);
    EXPECT_EQ(0xff000000u, last.crc32);
}
