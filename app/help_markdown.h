// The user guide's Markdown, read into blocks of styled text, and laid out as rich text for the
// help window with the place of every heading, so that the contents list can jump to it.
// Only what the guide uses is understood: headings, paragraphs, bullet and numbered lists (one
// level of nesting), fenced code, pictures, **bold**, *italic*, `code` and [links](target).
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct HelpSpan {
    std::string text; // UTF-8
    bool bold = false;
    bool italic = false;
    bool code = false;
    bool operator==(const HelpSpan &) const = default;
};

enum class HelpBlockKind { Heading, Paragraph, Bullet, Numbered, Code, Picture };

struct HelpBlock {
    HelpBlockKind kind = HelpBlockKind::Paragraph;
    int level = 0;  // heading: 1 to 6; list item: 0, or 1 when nested
    int number = 0; // numbered item: its number as written
    std::vector<HelpSpan> spans;
    std::string target; // picture: the file it names; the alternative text is the one span
};

std::vector<HelpBlock> ParseHelpMarkdown(std::string_view markdown);
// The inline part: emphasis, code and links of one paragraph's text.
std::vector<HelpSpan> ParseHelpInline(std::string_view text);
// The text of the spans without their styles.
std::string HelpPlainText(const std::vector<HelpSpan> &spans);

struct HelpSection {
    std::string title; // UTF-8
    int level = 0;
    long offset = 0; // where the heading starts in the rich text, in UTF-16 units
};

struct HelpLayout {
    std::string rtf;
    std::vector<HelpSection> sections;
};

// Rich text for a rich edit control. Every block is one paragraph (a code block one per line),
// which the control counts as one character at its end; the offsets count the same way.
HelpLayout LayOutHelp(const std::vector<HelpBlock> &blocks);
