// The checksum gate: a job's expected checksums against the image span of its range.
#include <gtest/gtest.h>

#include "jobs/checksum_gate.h"
#include "jobs/job_texts.h"

namespace {
// Runs CheckJobGate on a job whose checksums SetUp takes with ChecksumRange from the same image
// span, so the untouched fixture passes. The other tests change either the job's expectations or
// the image bytes, then read passed, differs and message. GoogleTest builds a new fixture for each
// test, so no change carries over.
struct GateFixture : ::testing::Test {
    std::vector<uint8_t> image = std::vector<uint8_t>(0x200, 0xFF);
    // The image span starts at 100, not 0, so summing the wrong part would meet the FF fill and
    // fail.
    CheckedRange range{0, 0xFF, 0x100, 0x1FF, 0, false};
    ProductionJob job;
    void SetUp() override {
        for (int i = 0; i < 0x100; ++i)
            image[0x100 + i] = static_cast<uint8_t>(i);
        ImageChecksums s = ChecksumRange(image.data(), 0x100, 0x1FF);
        job.crc32 = s.crc32;
        job.sha256 = DigestText(s.sha256);
        job.sum16 = s.sum16;
    }
};

TEST_F(GateFixture, EqualPasses) {
    GateResult g = CheckJobGate(image.data(), range, job);
    EXPECT_TRUE(g.passed);
    EXPECT_TRUE(g.message.empty());
}

TEST_F(GateFixture, ACrcThatDiffersIsNamedWithBothValues) {
    job.crc32 = 0x5e6f7081;
    GateResult g = CheckJobGate(image.data(), range, job);
    EXPECT_FALSE(g.passed);
    ASSERT_EQ(g.differs.size(), 1u);
    EXPECT_EQ(g.differs[0], "CRC-32 of the image 0100-01FF is " + Crc32Text(g.actual.crc32) +
                                "; the job expects 5e6f7081.");
    EXPECT_NE(g.message.find("Nothing was written"), std::string::npos);
}

TEST_F(GateFixture, OneChangedByteFailsTheDigest) {
    // With the CRC and the sum reset below, the digest alone can notice this bit, hence exactly
    // one entry in differs.
    image[0x180] ^= 1;
    job.crc32.reset();
    job.sum16.reset();
    GateResult g = CheckJobGate(image.data(), range, job);
    EXPECT_FALSE(g.passed);
    ASSERT_EQ(g.differs.size(), 1u);
    EXPECT_EQ(g.differs[0].rfind("SHA-256 of the image 0100-01FF is ", 0), 0u) << g.differs[0];
    EXPECT_NE(g.differs[0].find("; the job expects " + *job.sha256 + "."), std::string::npos);
}

TEST_F(GateFixture, BytesOutsideTheSpanDoNotCount) {
    // FF is the last address before the span.
    image[0xFF] = 0;
    EXPECT_TRUE(CheckJobGate(image.data(), range, job).passed);
}

// A CRC-32 can be matched by four chosen bytes: a job that expects only it and the sum does not
// pass even on the right image, and says how to give it its SHA-256.
TEST_F(GateFixture, AJobWithoutTheDigestDoesNotPass) {
    job.sha256.reset();
    GateResult g = CheckJobGate(image.data(), range, job);
    EXPECT_FALSE(g.passed);
    EXPECT_TRUE(g.differs.empty());
    EXPECT_EQ(g.message, GateNoSha256Text);
    EXPECT_NE(g.message.find("qvprog job seal JOB"), std::string::npos);
    image[0x180] ^= 1;
    g = CheckJobGate(image.data(), range, job);
    EXPECT_FALSE(g.passed);
    ASSERT_EQ(g.differs.size(), 2u);
    EXPECT_EQ(g.message.rfind(g.differs[0] + "\n", 0), 0u) << g.message;
}

TEST_F(GateFixture, AJobThatExpectsNothingDoesNotPass) {
    // sum16 stays set and still matches, yet a 16-bit sum alone does not let a job pass.
    job.crc32.reset();
    job.sha256.reset();
    EXPECT_FALSE(CheckJobGate(image.data(), range, job).passed);
}
} // namespace
