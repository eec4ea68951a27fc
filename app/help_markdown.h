// The user guide's Markdown, read into blocks of styled text, and laid out as rich text for the
// help window with the place of every heading, so that the contents list can jump to it.
// Only what the guide uses is understood: headings, paragraphs, bullet and numbered lists (one
// level of nesting), fenced code, pictures, **bold**, *italic*, `code` and [links](target).
#pragma once
#include <functional>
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

// Where a picture went and how large it shows.
struct HelpPlacedPicture {
    std::string target;
    long offset = 0; // the picture's one character in the rich text
    int width = 0;   // shown size in pixels
    int height = 0;
};

struct HelpLayout {
    std::string rtf;
    std::vector<HelpSection> sections;
    std::vector<HelpPlacedPicture> pictures;
};

// The pictures the program has for the guide, and the room the text leaves them.
struct HelpPictures {
    // The picture's own size in pixels; false when there is no such picture.
    std::function<bool(const std::string &target, int &width, int &height)> size;
    // The picture at the given size, as the hexadecimal text of a packed device-independent
    // bitmap (header and rows, no file header).
    std::function<std::string(const std::string &target, int width, int height)> bitmapHex;
    int textWidth = 0;      // pixels a picture may take across
    int twipsPerPixel = 15; // 1440 / the screen's dots per inch
};

// A picture's shown size: narrowed to `available` pixels with its aspect kept, never enlarged,
// at least one pixel each way.
void FitHelpPicture(int width, int height, int available, int &shownWidth, int &shownHeight);

// Rich text for a rich edit control. Every block is one paragraph (a code block one per line),
// which the control counts as one character at its end; the offsets count the same way. A
// picture the program has is one embedded object, one character; one it lacks shows as a line
// of text naming it.
HelpLayout LayOutHelp(const std::vector<HelpBlock> &blocks, const HelpPictures &pictures = {});
