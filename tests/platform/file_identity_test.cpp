// File identities: a copy told from the file, and the Wine side's unknown device taken as unknown,
// never as a match of anything else.
#include "platform/file_identity.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/test_files.h"

namespace {

// Checks identities written as device:file, first on fixed strings and then on real files. A
// device of ? matches whatever device stands on the other side, provided the file numbers are
// equal in full: ?:1234 does not match 2049:12345. An empty identity equals nothing, itself
// included, and a missing file yields one.
TEST(SameFileIdentity, ComparesTheFileAndTheDeviceWhereKnown) {
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"2049:1234", "2049:1234", true},
        {"2049:1234", "2050:1234", false},
        {"2049:1234", "2049:1235", false},
        {"?:1234", "2049:1234", true},
        {"2049:1234", "?:1234", true},
        {"?:1234", "?:1234", true},
        {"?:1234", "2049:12345", false},
        {"?:1234", "?:123", false},
        {"", "", false},
        {"", "2049:1234", false},
        {"?:1234", "", false},
        {"?", "2049:1234", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SameFileIdentity(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
}

TEST(FileIdentity, AFileReplacedByItsCopyIsAnotherFile) {
    const std::string base = testing::TempDir() + "qv-identity-" + std::to_string(getpid());
    const std::string path = base + ".bin", copy = base + ".copy";
    WriteWholeFile(path, "log");
    const std::string first = FileIdentity(path);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(FileIdentity(path), first);
    // The copy is made while the original still exists, so the two cannot share a file number when
    // the rename puts one in the other's place.
    WriteWholeFile(copy, ReadWholeFile(path));
    ASSERT_EQ(std::rename(copy.c_str(), path.c_str()), 0);
    EXPECT_FALSE(SameFileIdentity(FileIdentity(path), first));
    EXPECT_EQ(FileIdentity(base + ".missing"), "");
    EXPECT_EQ(FilePlace(path), path);
    std::remove(path.c_str());
}

} // namespace
