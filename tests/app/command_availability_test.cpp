// The availability of the main window's commands: the rules by their facts, and one row for
// every command the menu and the toolbar carry.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/command_availability.h"
#include "app/main_title.h"
#include "resources/resource_ids.h"

namespace {
std::string SourceText(const std::string &name) {
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The ids of resource_ids.h by name.
std::map<std::string, int> CommandIds() {
    std::map<std::string, int> ids;
    const std::string text = SourceText("resources/resource_ids.h");
    const std::regex define(R"(#define (IDM_\w+) (\d+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), define);
         it != std::sregex_iterator(); ++it)
        ids[(*it)[1]] = std::stoi((*it)[2]);
    return ids;
}

// The main menu's items as the resource script declares them: id and whether it starts greyed.
std::map<int, bool> MainMenuItems() {
    const std::map<std::string, int> ids = CommandIds();
    std::string text = SourceText("resources/quorvel.rc");
    size_t begin = text.find("QUORVELMENU MENU");
    size_t end = text.find("\nEND", begin);
    EXPECT_NE(begin, std::string::npos);
    text = text.substr(begin, end - begin);
    std::map<int, bool> items;
    const std::regex item(R"rx(MENUITEM "[^"]*", (IDM_\w+)(, GRAYED)?)rx");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), item);
         it != std::sregex_iterator(); ++it) {
        auto found = ids.find((*it)[1]);
        EXPECT_NE(found, ids.end()) << (*it)[1];
        if (found != ids.end())
            items[found->second] = (*it)[2].matched;
    }
    return items;
}

CommandFacts Facts(bool job, bool view, bool log = false) {
    CommandFacts facts;
    facts.jobOpen = job;
    facts.bufferViewOpen = view;
    facts.jobLogOpen = log;
    return facts;
}

struct Case {
    int command;
    CommandFacts facts;
    bool enabled;
};

TEST(CommandAvailability, RulesFollowTheirFacts) {
    const Case cases[] = {
        {IDM_CLOSE_JOB, Facts(false, false), false},
        {IDM_CLOSE_JOB, Facts(true, false), true},
        {IDM_CLOSE_JOB, Facts(false, true), false},
        {IDM_CLOSE_JOB, Facts(true, true), true},
        {IDM_NEXT_CHIP, Facts(false, false), false},
        {IDM_NEXT_CHIP, Facts(true, false), false}, // a job without its log numbers nothing
        {IDM_NEXT_CHIP, Facts(true, true, true), true},
        {IDM_NEXT_CHIP, Facts(false, false, true), false},
        {IDM_CLOSE_JOB, Facts(true, false, true), true},
        {IDM_BUFFER_EDIT, Facts(false, false), true},
        {IDM_BUFFER_EDIT, Facts(true, false), true},
        {IDM_BUFFER_EDIT, Facts(false, true), false},
        {IDM_BUFFER_EDIT, Facts(true, true), false},
        {IDM_OPEN_JOB, Facts(true, true), true},
        {IDM_SAVE_JOB, Facts(false, false), true},
        {IDM_WRITE, Facts(true, true), true},
        {IDM_PROGRAM, Facts(true, false), true},
        {IDM_NEW, Facts(true, true), true},
        {IDM_OPEN, Facts(false, true), true},
        {IDM_RECENT_SEPARATOR, Facts(false, false), false},
        {0, Facts(true, true), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommandEnabled(c.command, c.facts), c.enabled)
            << c.command << " job " << c.facts.jobOpen << " view " << c.facts.bufferViewOpen;
}

// Only Close Job, Next Chip and Buffer Edit ever grey; every other command stands whatever the
// facts.
TEST(CommandAvailability, OtherCommandsAlwaysStand) {
    for (int i = 0; i < CommandRowCount(); ++i) {
        const int command = CommandRows()[i].command;
        if (command == IDM_CLOSE_JOB || command == IDM_NEXT_CHIP || command == IDM_BUFFER_EDIT)
            continue;
        for (bool job : {false, true})
            for (bool view : {false, true})
                EXPECT_TRUE(CommandEnabled(command, Facts(job, view))) << command;
    }
}

TEST(CommandAvailability, EachCommandHasOneRow) {
    std::set<int> seen;
    for (int i = 0; i < CommandRowCount(); ++i) {
        EXPECT_TRUE(seen.insert(CommandRows()[i].command).second) << CommandRows()[i].command;
        EXPECT_NE(CommandRows()[i].enabled, nullptr);
    }
}

// A menu item without a row would never be greyed or enabled again; the script's starting greys
// are the rows' answers for a fresh start (no job, no view).
TEST(CommandAvailability, EveryMenuItemHasARowThatAgreesWithTheScript) {
    const std::map<int, bool> items = MainMenuItems();
    EXPECT_GE(items.size(), 20u);
    std::set<int> rows;
    for (int i = 0; i < CommandRowCount(); ++i)
        rows.insert(CommandRows()[i].command);
    for (const auto &[command, grayed] : items) {
        EXPECT_TRUE(rows.count(command)) << command;
        EXPECT_EQ(CommandEnabled(command, CommandFacts{}), !grayed) << command;
    }
    for (int command : rows)
        EXPECT_TRUE(items.count(command)) << command << " has a row but no menu item";
}

// The toolbar's buttons are the commands with a tooltip.
TEST(CommandAvailability, EveryToolbarCommandHasARow) {
    std::set<int> rows;
    for (int i = 0; i < CommandRowCount(); ++i)
        rows.insert(CommandRows()[i].command);
    for (int command = 0; command < 41000; ++command)
        if (ToolbarTooltip(command)) {
            EXPECT_TRUE(rows.count(command)) << command;
        }
}
} // namespace
