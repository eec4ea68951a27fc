// The table of what differs by programmer model, read as the rules that follow it read it.
#include "link/model_traits.h"

#include <gtest/gtest.h>

#include <string>

#include "link/version_reply.h"

namespace {
struct ModelCase {
    int model;
    std::string name;
    bool recordStream;
    bool wordDevices;
    std::string attention;
};
const ModelCase Cases[] = {
    {11, "Quorvel-11", true, false, "RA\r\n"},
    {22, "Quorvel-22", false, true, "ON\r\n"},
    {33, "Quorvel-33", false, true, "ON\r\n"},
    // A port chosen and not yet probed, and values no programmer gives, read as no known kind.
    {0, "Quorvel**", false, false, "ON\r\n"},
    {44, "Quorvel**", false, false, "ON\r\n"},
};

TEST(ModelTraits, EachModelHasItsRowAndAnyOtherValueNone) {
    for (const ModelCase &c : Cases) {
        const ModelTraits &t = TraitsOf(c.model);
        EXPECT_EQ(c.name, t.name) << c.model;
        EXPECT_EQ(c.recordStream, t.recordStream) << c.model;
        EXPECT_EQ(c.recordStream, t.xoffPaced) << c.model;
        EXPECT_EQ(c.recordStream, t.speedModes) << c.model;
        EXPECT_EQ(c.wordDevices, t.wordDevices) << c.model;
        EXPECT_EQ(c.attention, t.attentionCommand) << c.model;
        EXPECT_EQ(c.model == 11 || c.model == 22 || c.model == 33, IsKnownModel(c.model));
    }
}

TEST(ModelTraits, AttentionSuccessIsTheModelsOwnWholeReply) {
    EXPECT_TRUE(IsAttentionReply(11, "RA \r\n"));
    EXPECT_FALSE(IsAttentionReply(11, "RA \r"));
    EXPECT_FALSE(IsAttentionReply(11, "00\r\n"));
    EXPECT_TRUE(IsAttentionReply(22, "00\r\n"));
    EXPECT_TRUE(IsAttentionReply(33, "00\r\n"));
    EXPECT_FALSE(IsAttentionReply(33, "00\r"));
    EXPECT_FALSE(IsAttentionReply(0, "RA \r\n"));
}
} // namespace
