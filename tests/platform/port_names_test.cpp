// Port names in the order a user counts them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/port.h"

namespace {
// Checks that SortPortNames orders a list in place by the number in the name, ignoring case. It
// also drops exact repeats: eight names go in and seven come out, yet COM1 and COM01 both stay.
TEST(PortNames, SortAsAUserCountsThem) {
    std::vector<std::string> names = {"COM12", "COM2",          "com10",        "COM1",
                                      "COM2",  "/dev/ttyUSB10", "/dev/ttyUSB9", "COM01"};
    SortPortNames(names);
    const std::vector<std::string> expected = {"/dev/ttyUSB9", "/dev/ttyUSB10", "COM1", "COM01",
                                               "COM2",         "com10",         "COM12"};
    EXPECT_EQ(expected, names);
}

TEST(PortNames, NoPortIsListedTwice) {
    std::vector<std::string> names = {"COM3", "COM3", "COM4"};
    SortPortNames(names);
    EXPECT_EQ((std::vector<std::string>{"COM3", "COM4"}), names);
}
} // namespace
