// Texts of the main window: title, save prompt and toolbar tooltips.
#include <gtest/gtest.h>

#include "app/main_title.h"

// An empty name becomes the word Nothing in both texts, while a given name goes in exactly as
// passed, with its case kept.
TEST(MainTitle, ShowsTheFileOrNothing) {
    EXPECT_EQ(MainWindowTitle(""), "Quorvel for Win32 - Nothing");
    EXPECT_EQ(MainWindowTitle("ROM.HEX"), "Quorvel for Win32 - ROM.HEX");
    EXPECT_EQ(SavePromptText(""), "Save current changes in Nothing?");
    EXPECT_EQ(SavePromptText("a.s"), "Save current changes in a.s?");
}

TEST(MainTitle, TooltipsByCommand) {
    const std::pair<int, const char *> tips[] = {
        {10, "Open"},        {11, "Save"},           {15, "New"},          {41, "Blank Check"},
        {42, "Write(ROM)"},  {43, "Read(ROM)"},      {44, "Program(ROM)"}, {61, "Help"},
        {94, "Edit Buffer"}, {5013, "Select Device"}};
    for (const auto &[id, text] : tips)
        EXPECT_STREQ(ToolbarTooltip(id), text) << id;
    // Ids outside the table give a null pointer, not an empty text, so a caller has to test for
    // null before using it.
    EXPECT_EQ(ToolbarTooltip(45), nullptr);
    EXPECT_EQ(ToolbarTooltip(0), nullptr);
}
