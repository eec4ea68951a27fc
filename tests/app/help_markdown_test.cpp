// The guide's Markdown as the help window reads it: blocks, emphasis, and the heading offsets
// the contents list jumps to.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/help_markdown.h"
#include "tests/support/test_files.h"

namespace {
using Kind = HelpBlockKind;

// Feeds small Markdown texts to the help parser and compares the result with tables of expected
// spans and blocks, then checks the RTF and the section offsets that LayOutHelp makes from parsed
// blocks. Inline styles are tested on their own, so the block table compares plain text only,
// through Shapes. The last test sends the real user guide along the same path, from
// ParseHelpMarkdown to LayOutHelp.
struct InlineCase {
    const char *markdown;
    // The flags after a span's text are bold, italic and code, in that order: {"both", true, true}
    // is bold italic.
    std::vector<HelpSpan> spans;
};

TEST(HelpMarkdown, InlineStyles) {
    // Neighbouring text of one style is expected as a single span: a link's label joins the words
    // around it, and a mark that is never closed stays in the text. Empty input gives no span at
    // all, not an empty one.
    const InlineCase cases[] = {
        {"plain words", {{"plain words"}}},
        {"a **bold** word", {{"a "}, {"bold", true}, {" word"}}},
        {"an *italic* word", {{"an "}, {"italic", false, true}, {" word"}}},
        {"run `qvprog convert`", {{"run "}, {"qvprog convert", false, false, true}}},
        {"**bold *both* bold**", {{"bold ", true}, {"both", true, true}, {" bold", true}}},
        {"`**not bold**` here", {{"**not bold**", false, false, true}, {" here"}}},
        {"a lone * star and 3 * 4", {{"a lone * star and 3 * 4"}}},
        {"a lone ** pair", {{"a lone ** pair"}}},
        {"an open `tick", {{"an open `tick"}}},
        {"see [the README](../README.md).", {{"see the README."}}},
        {"see [**this**](x)", {{"see "}, {"this", true}}},
        {"escaped \\*star\\* and \\`tick\\`", {{"escaped *star* and `tick`"}}},
        {"", {}},
    };
    for (const InlineCase &c : cases)
        EXPECT_EQ(ParseHelpInline(c.markdown), c.spans) << c.markdown;
}

// The parts of a HelpBlock that the table compares. The level is 1 and up for headings and the
// nesting depth, from 0, for list items; the number is 0 except for numbered items.
struct BlockShape {
    Kind kind;
    int level;
    int number;
    std::string text;
};

// Drops the styles and the picture's target, which is why PictureTarget checks the latter
// separately.
std::vector<BlockShape> Shapes(const std::vector<HelpBlock> &blocks) {
    std::vector<BlockShape> shapes;
    for (const HelpBlock &b : blocks)
        shapes.push_back({b.kind, b.level, b.number, HelpPlainText(b.spans)});
    return shapes;
}

struct BlockCase {
    const char *name;
    const char *markdown;
    std::vector<BlockShape> blocks;
};

// EXPECT_EQ on two vectors of shapes needs this. It stands in the same namespace as BlockShape so
// that the vector comparison finds it by argument-dependent lookup.
bool operator==(const BlockShape &a, const BlockShape &b) {
    return a.kind == b.kind && a.level == b.level && a.number == b.number && a.text == b.text;
}
// Lets GoogleTest print a readable shape when a case fails: the heading "Two" shows as its kind's
// number followed by /2/0 "Two".
std::ostream &operator<<(std::ostream &out, const BlockShape &s) {
    return out << static_cast<int>(s.kind) << "/" << s.level << "/" << s.number << " \"" << s.text
               << "\"";
}

TEST(HelpMarkdown, Blocks) {
    // A line that only resembles a marker goes on with the block above it: "1.5 is text" has no
    // blank after its dot, so it joins item 10, and "#nospace" joins the paragraph before it.
    // Inside a fence an empty line is kept as an empty Code block, where elsewhere it would end a
    // paragraph.
    const BlockCase cases[] = {
        {"headings of each level, text after the hashes trimmed",
         "# Title\n## Two  \n### Three\n####### seven is text\n#nospace",
         {{Kind::Heading, 1, 0, "Title"},
          {Kind::Heading, 2, 0, "Two"},
          {Kind::Heading, 3, 0, "Three"},
          {Kind::Paragraph, 0, 0, "####### seven is text #nospace"}}},
        {"a paragraph's lines join; a blank line ends it",
         "one\ntwo\n\nthree\r\nfour\r\n",
         {{Kind::Paragraph, 0, 0, "one two"}, {Kind::Paragraph, 0, 0, "three four"}}},
        {"a heading never takes the next line",
         "## Head\nbody",
         {{Kind::Heading, 2, 0, "Head"}, {Kind::Paragraph, 0, 0, "body"}}},
        {"bullets with continuation lines and a nested item",
         "- first\n  goes on\n* second\n  - inner\n+ third",
         {{Kind::Bullet, 0, 0, "first goes on"},
          {Kind::Bullet, 0, 0, "second"},
          {Kind::Bullet, 1, 0, "inner"},
          {Kind::Bullet, 0, 0, "third"}}},
        {"numbered items keep their numbers",
         "1. one\n2. two\n   more\n10. ten\n1.5 is text",
         {{Kind::Numbered, 0, 1, "one"},
          {Kind::Numbered, 0, 2, "two more"},
          {Kind::Numbered, 0, 10, "ten 1.5 is text"}}},
        {"a dash without a blank is text",
         "-not a bullet",
         {{Kind::Paragraph, 0, 0, "-not a bullet"}}},
        {"fenced code keeps its lines and marks as they are",
         "text\n```\nqvprog convert a.hex b.s\n  **x** `y`\n```\nafter",
         {{Kind::Paragraph, 0, 0, "text"},
          {Kind::Code, 0, 0, "qvprog convert a.hex b.s"},
          {Kind::Code, 0, 0, "  **x** `y`"},
          {Kind::Paragraph, 0, 0, "after"}}},
        {"a picture alone on its line",
         "![The main window](main-window.png)\ntext",
         {{Kind::Picture, 0, 0, "The main window"}, {Kind::Paragraph, 0, 0, "text"}}},
        {"an unclosed fence runs to the end",
         "```\na\n\nb",
         {{Kind::Code, 0, 0, "a"}, {Kind::Code, 0, 0, ""}, {Kind::Code, 0, 0, "b"}}},
        {"nothing at all", "", {}},
    };
    for (const BlockCase &c : cases)
        EXPECT_EQ(Shapes(ParseHelpMarkdown(c.markdown)), c.blocks) << c.name;
}

TEST(HelpMarkdown, PictureTarget) {
    auto blocks = ParseHelpMarkdown("![Device dialog](images/device.png)");
    // Must stop the test on failure, since the next line reads the first block.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].target, "images/device.png");
}

// The rich edit control counts one character per paragraph end, per tab and per UTF-16 unit;
// the section offsets must land on the headings' first characters.
TEST(HelpMarkdown, SectionOffsetsCountWhatTheControlShows) {
    auto layout = LayOutHelp(ParseHelpMarkdown("# Guide\n"
                                               "Some **bold** text.\n"              // 15 + 1
                                               "- item\n"                           // 1 + 1 + 4 + 1
                                               "12. numbered\n"                     // 3 + 1 + 8 + 1
                                               "Caf\xC3\xA9 \xF0\x9F\x98\x80 {x}\n" // 11 + 1
                                               "```\nab\n```\n"                     // 2 + 1
                                               "![pic](p.png)\n"                    // 14 + 1
                                               "## Next\n"));
    ASSERT_EQ(layout.sections.size(), 2u);
    EXPECT_EQ(layout.sections[0].title, "Guide");
    EXPECT_EQ(layout.sections[0].offset, 0);
    EXPECT_EQ(layout.sections[1].title, "Next");
    EXPECT_EQ(layout.sections[1].level, 2);
    // One term for each line above the heading, in order, 72 in all. "Guide" gives 5 + 1. The
    // bullet and the number each add their mark and a tab. In the fifth line the accented letter
    // counts as one and the emoji as two, so its 11 are 4 + 1 + 2 + 1 + 3. Fence lines count
    // nothing. A change in how a block is shown has to change its term here.
    EXPECT_EQ(layout.sections[1].offset, 6 + 16 + 7 + 13 + 12 + 3 + 15);
    // Non-ASCII goes as \u escapes (a surrogate pair above the first plane), braces escaped.
    EXPECT_NE(layout.rtf.find("Caf\\u233?"), std::string::npos);
    EXPECT_NE(layout.rtf.find("\\u-10179?\\u-8704?"), std::string::npos);
    EXPECT_NE(layout.rtf.find("\\{x\\}"), std::string::npos);
    // Each span has a group of its own, so the bold ends with its brace and does not run into the
    // text after it.
    EXPECT_NE(layout.rtf.find("{Some }{\\b bold}{ text.}"), std::string::npos);
    EXPECT_EQ(layout.rtf.substr(0, 6), "{\\rtf1");
    EXPECT_EQ(layout.rtf.back(), '}');
}

// The guide built into the program: every section the help commands rely on is there.
TEST(HelpMarkdown, TheGuideHasItsSections) {
    const std::string text = ReadWholeFile(std::string(QV_SOURCE_DIR) + "/docs/user-guide.md");
    ASSERT_FALSE(text.empty());
    auto layout = LayOutHelp(ParseHelpMarkdown(text));
    // Also keeps the loop at the end from passing on an empty or nearly empty list.
    ASSERT_GE(layout.sections.size(), 5u);
    bool howTo = false;
    for (const HelpSection &s : layout.sections)
        howTo = howTo || s.title.find("Using this help") != std::string::npos;
    EXPECT_TRUE(howTo);
    // Strictly growing: two sections at one offset would fail as well. It starts at 1 because each
    // section is compared with the one before it.
    for (size_t i = 1; i < layout.sections.size(); ++i)
        EXPECT_GT(layout.sections[i].offset, layout.sections[i - 1].offset);
}
} // namespace
