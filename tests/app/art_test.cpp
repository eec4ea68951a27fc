// The committed toolbar strip and icon are what the drawing script makes, and have the sizes the
// toolbar and the window classes expect.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include "tests/support/test_files.h"

namespace {
// Runs the drawing script into a scratch folder and compares its pictures byte for byte with the
// committed ones, then reads the toolbar bitmap's header fields through Le32, which joins four
// bytes, lowest first.
uint32_t Le32(const std::string &s, size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
           static_cast<uint8_t>(s[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
} // namespace

TEST(Art, CommittedPicturesMatchTheScript) {
    // The process id keeps test runs side by side out of each other's folder.
    std::string out = std::string(QV_BINARY_DIR) + "/art." + std::to_string(getpid());
    ASSERT_EQ(std::system(("mkdir -p " + out).c_str()), 0);
    std::string command = "python3 " + std::string(QV_SOURCE_DIR) + "/resources/make_art.py " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    // EXPECT rather than ASSERT: a difference in one picture still lets the other be compared and
    // the folder be removed.
    for (const char *name : {"toolbar.bmp", "quorvel.ico"}) {
        EXPECT_EQ(ReadWholeFile(out + "/" + name),
                  ReadWholeFile(std::string(QV_SOURCE_DIR) + "/resources/" + name))
            << name << " differs from make_art.py's output: run it and commit the result";
    }
    std::system(("rm -rf " + out).c_str());
}

TEST(Art, ToolbarIsTwelve32By32ImagesIn16Colours) {
    std::string bmp = ReadWholeFile(std::string(QV_SOURCE_DIR) + "/resources/toolbar.bmp");
    // The two BMP headers take 14 + 40 bytes; stopping here keeps the reads below inside the
    // string.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(Le32(bmp, 18), 12u * 32u) << "width";
    EXPECT_EQ(Le32(bmp, 22), 32u) << "height";
    EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 4) << "bits per pixel";
}
