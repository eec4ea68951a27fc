// The format table as the help and the messages list it, the table's own completeness check,
// each format's reach, and the dialogs' buttons and filters that follow the table.
#include "file_test_support.h"

#include <array>
#include <fstream>
#include <map>
#include <regex>

#include "files/file_dialog_logic.h"
#include "files/file_transfer.h"
#include "files/format_words.h"

namespace {
// The table with one made-up format more, as a newcomer's row would stand.
std::array<FileFormatEntry, FileFormatCount + 1> WithToyFormat() {
    std::array<FileFormatEntry, FileFormatCount + 1> rows{};
    for (int i = 0; i < FileFormatCount; ++i)
        rows[i] = FileFormats[i];
    rows[FileFormatCount] = {FileFormatCount + 1,
                             "Toy hex",
                             "toy hex",
                             '~',
                             true,
                             AddressesEndAt(0xFFFF),
                             ReadBinary,
                             WriteBinary,
                             "toy",
                             "toyhex",
                             "toyhex",
                             "toy ty",
                             "toy",
                             "Toy(*.toy)|*.toy"};
    return rows;
}

// What the help and the messages said when they were written by hand, word for word.
TEST(FormatWords, TheTableSaysWhatTheHelpAlwaysSaid) {
    EXPECT_EQ(FormatNamesText(), "ihex, srec, tek or bin");
    EXPECT_EQ(FormatNamesText("guess"), "ihex, srec, tek, bin or guess");
    EXPECT_EQ(FormatNamesWithAliasesText(),
              "ihex (intel, hex), srec (motorola, s), tek (tektronix) or bin (binary, raw)");
    EXPECT_EQ(FirstByteGuessText(), "':' ihex, 'S' srec, '/' tek, anything else bin");
    EXPECT_EQ(TextExtensionsText(), ".hex .ihx .ihex .mot .s19 .s28 .s37 .srec .sx .tek");
    EXPECT_EQ(OutputExtensionsText(), ".hex .ihx .ihex .h86 ihex; .s .srec .s19 .s28 .s37 .mot "
                                      ".mhx .sx srec; .tek .tex tek; .bin bin");
    EXPECT_EQ(FormatProseText(), "Intel HEX, Motorola S, Tektronix hex and binary");
    EXPECT_EQ(FormatProseText(true), "Intel HEX and Motorola S");
    EXPECT_EQ(FormatProseText(false), "Tektronix hex and binary");
    const char filters[] =
        "IntelHEX(*.hex)\0*.hex\0MotorolaSFormat(*.s)\0*.s\0All Fill(*.*)\0*.*\0";
    EXPECT_EQ(OpenDialogFilterText(), std::string(filters, sizeof filters));
}

// A new row shows in every list, in its place, without a word written elsewhere.
TEST(FormatWords, ANewRowShowsInEveryList) {
    const auto rows = WithToyFormat();
    auto endsWith = [](const std::string &text, const std::string &end) {
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    // The toy's name comes last, as a word put after the table's own list would.
    EXPECT_EQ(FormatNamesText(nullptr, rows), FormatNamesText("toy"));
    EXPECT_TRUE(endsWith(FormatNamesText("guess", rows), ", toy or guess"));
    EXPECT_TRUE(endsWith(FormatNamesWithAliasesText(rows), " or toy (toyhex)"));
    EXPECT_TRUE(endsWith(FirstByteGuessText(rows), std::string("'~' toy, anything else ") +
                                                       FindFileFormat(FallbackFileFormat)->name));
    EXPECT_EQ(TextExtensionsText(rows), TextExtensionsText() + " .toy");
    EXPECT_EQ(OutputExtensionsText(rows), OutputExtensionsText() + "; .toy .ty toy");
    EXPECT_TRUE(endsWith(FormatProseText(true, rows), " and toy hex"));
    EXPECT_EQ(FormatProseText(false, rows), FormatProseText(false));
    const char toy[] = "Toy(*.toy)\0*.toy\0All Fill";
    EXPECT_NE(OpenDialogFilterText(rows).find(std::string(toy, sizeof toy - 1)), std::string::npos);
    EXPECT_TRUE(FileFormatRowsComplete(rows));
}

TEST(FormatWords, JoinedLists) {
    EXPECT_EQ(JoinedList({}, "or"), "");
    EXPECT_EQ(JoinedList({"a"}, "or"), "a");
    EXPECT_EQ(JoinedList({"a", "b"}, "and"), "a and b");
    EXPECT_EQ(JoinedList({"a", "b", "c"}, "or"), "a, b or c");
}

// A row that lacks a fact is refused by the check the table's static_assert runs.
TEST(FormatTableCheck, ARowWithoutAFactIsRefused) {
    using Spoil = void (*)(FileFormatEntry &);
    const std::pair<const char *, Spoil> spoils[] = {
        {"no reach", [](FileFormatEntry &f) { f.reach = {}; }},
        {"no reader", [](FileFormatEntry &f) { f.reader = nullptr; }},
        {"no writer", [](FileFormatEntry &f) { f.writer = nullptr; }},
        {"no name", [](FileFormatEntry &f) { f.name = nullptr; }},
        {"an empty name", [](FileFormatEntry &f) { f.name = ""; }},
        {"no aliases", [](FileFormatEntry &f) { f.aliases = nullptr; }},
        {"no help aliases", [](FileFormatEntry &f) { f.helpAliases = nullptr; }},
        {"no extensions", [](FileFormatEntry &f) { f.extensions = ""; }},
        {"no text extensions", [](FileFormatEntry &f) { f.textExtensions = nullptr; }},
        {"no open filter", [](FileFormatEntry &f) { f.openFilter = nullptr; }},
        {"a filter without a pattern", [](FileFormatEntry &f) { f.openFilter = "Toy"; }},
        {"no title", [](FileFormatEntry &f) { f.title = nullptr; }},
        {"no prose", [](FileFormatEntry &f) { f.inProse = nullptr; }},
        {"a value out of turn", [](FileFormatEntry &f) { f.id = 9; }},
        {"a text format with no first byte", [](FileFormatEntry &f) { f.firstByte = 0; }},
        {"a first byte without text extensions", [](FileFormatEntry &f) { f.textExtensions = ""; }},
    };
    for (const auto &[what, spoil] : spoils) {
        auto rows = WithToyFormat();
        spoil(rows[FileFormatCount]);
        EXPECT_FALSE(FileFormatRowsComplete(rows)) << what;
    }
}

// Each format's reach holds to its last address and no further; the check names the format.
TEST(FormatReachCheck, EveryFormatUpToItsReach) {
    for (const FileFormatEntry &entry : FileFormats) {
        SCOPED_TRACE(entry.title);
        const FormatReach &reach = entry.reach;
        switch (reach.kind) {
        case FormatReach::EndsAt: {
            uint32_t offset = static_cast<uint32_t>(reach.last - 0xFF);
            EXPECT_EQ(CheckSaveReach(entry.id, 0, 0xFF, offset).reach, SaveReach::Fits);
            SaveReachCheck cut = CheckSaveReach(entry.id, 0, 0x100, offset);
            EXPECT_EQ(cut.reach, SaveReach::Cut);
            EXPECT_EQ(cut.problem.rfind(std::string(entry.title) + " files of this program", 0), 0u)
                << cut.problem;
            break;
        }
        case FormatReach::Repeats: {
            uint32_t span = static_cast<uint32_t>(reach.last);
            // The offset does not move these addresses, so it changes nothing.
            EXPECT_EQ(CheckSaveReach(entry.id, span + 1, 2 * span + 1, 0x12345).reach,
                      SaveReach::Fits);
            SaveReachCheck repeats = CheckSaveReach(entry.id, 1, span + 1, 0);
            EXPECT_EQ(repeats.reach, SaveReach::RepeatsAddresses);
            EXPECT_EQ(repeats.problem.rfind(std::string(entry.title) + " addresses have ", 0), 0u)
                << repeats.problem;
            break;
        }
        case FormatReach::NoAddresses:
            EXPECT_EQ(CheckSaveReach(entry.id, 0, ImageLastAddress, 0xFFFFFFFF).reach,
                      SaveReach::Fits);
            break;
        case FormatReach::Unset:
            ADD_FAILURE() << "no reach";
        }
    }
    EXPECT_EQ(CheckSaveReach(FormatTektronix, 1, 0x10000, 0).problem,
              "Tektronix hex addresses have 16 bits; the range 0x1-0x10000 would repeat addresses");
    EXPECT_EQ(CheckSaveReach(NoFileFormat, 0, ImageLastAddress, 0xFFFFFFFF).reach, SaveReach::Fits);
}

// A document's text with its line ends and runs of blanks as one blank, as it reads.
std::string DocumentText(const std::string &path) {
    std::string text;
    for (char c : ReadWholeFile(std::string(QV_SOURCE_DIR) + "/" + path)) {
        if (c == '\n' || c == '\r')
            c = ' ';
        if (c != ' ' || (!text.empty() && text.back() != ' '))
            text += c;
    }
    return text;
}

// The user guide and the README name the formats as the table holds them, so that a new row
// is not left out of them.
TEST(FormatWords, TheGuideNamesEveryFormat) {
    std::vector<std::string> names, prose;
    for (const FileFormatEntry &entry : FileFormats) {
        names.push_back(entry.name);
        prose.push_back(entry.inProse);
    }
    std::string plainNames;
    for (const std::string &name : names)
        plainNames += (plainNames.empty() ? "" : ", ") + name;
    const std::string guide = DocumentText("docs/user-guide.md");
    for (const std::string &words :
         {FormatNamesText(), FormatNamesText("guess"), TextExtensionsText(),
          JoinedList(prose, "or"), "(" + plainNames + ")"})
        EXPECT_NE(guide.find(words), std::string::npos) << words;
    EXPECT_NE(DocumentText("README.md").find(JoinedList(prose, "or")), std::string::npos);
}

// The text of the dialogs' template between "NAME DIALOG" and its END.
std::string DialogTemplate(const std::string &rc, const std::string &name) {
    std::size_t at = rc.find(name + " DIALOG");
    if (at == std::string::npos)
        return {};
    std::size_t end = rc.find("\nEND", at);
    return rc.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Every format can be chosen in the load and the save dialog: a radio button each, in the
// table's order, with the identifier FormatButton checks.
TEST(FormatButtons, EveryFormatHasItsButtonInBothDialogs) {
    std::map<std::string, int> ids;
    std::ifstream header(std::string(QV_SOURCE_DIR) + "/files/file_dialog_ids.h");
    const std::regex define(R"(#define\s+(IDC_FILE_FORMAT_\w+)\s+(\d+))");
    for (std::string line; std::getline(header, line);) {
        std::smatch m;
        if (std::regex_search(line, m, define))
            ids[m[1]] = std::stoi(m[2]);
    }
    const std::string rc = ReadWholeFile(std::string(QV_SOURCE_DIR) + "/resources/files.rc");
    const std::regex button(R"(AUTORADIOBUTTON\s+"[^"]*",\s*(IDC_FILE_FORMAT_\w+))");
    for (const char *dialog : {"LOADFILE", "SAVEFILE"}) {
        SCOPED_TRACE(dialog);
        const std::string text = DialogTemplate(rc, dialog);
        ASSERT_FALSE(text.empty());
        std::vector<int> buttons;
        for (auto m = std::sregex_iterator(text.begin(), text.end(), button);
             m != std::sregex_iterator(); ++m) {
            ASSERT_TRUE(ids.count((*m)[1])) << (*m)[1];
            buttons.push_back(ids[(*m)[1]]);
        }
        ASSERT_EQ(buttons.size(), static_cast<std::size_t>(FileFormatCount));
        for (int i = 0; i < FileFormatCount; ++i)
            EXPECT_EQ(buttons[i], FormatButton(FileFormats[i].id)) << FileFormats[i].title;
    }
}
} // namespace
