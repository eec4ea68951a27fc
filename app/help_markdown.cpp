// The user guide's Markdown read into blocks, and those blocks laid out as rich text.
#include "app/help_markdown.h"

#include <cctype>
#include <cstdio>

namespace {
// Returns a view into the caller's text, not a copy, so it is valid only while that text lives. A
// line of nothing but blanks comes back empty, which ParseHelpMarkdown takes as the end of a
// paragraph.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Counts leading spaces only. A tab stops the count, so a line indented by a tab has indent 0.
size_t Indent(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && line[n] == ' ')
        ++n;
    return n;
}

// "# Title" to "###### Title": the level, or 0.
int HeadingLevel(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && line[n] == '#')
        ++n;
    // The blank after the marks is required: "## Files" gives 2, while "##Files" and a row of
    // seven marks give 0 and are read as ordinary text.
    return n >= 1 && n <= 6 && n < line.size() && line[n] == ' ' ? static_cast<int>(n) : 0;
}

// "- item", "* item" or "+ item" (after the indent): the length of the marker and its blank.
size_t BulletMarker(std::string_view s) {
    return s.size() >= 2 && (s[0] == '-' || s[0] == '*' || s[0] == '+') && s[1] == ' ' ? 2 : 0;
}

// "12. item": the length of the marker and its blank, and the number.
size_t NumberMarker(std::string_view s, int &number) {
    // At most nine digits are taken, so the largest number is 999999999 and std::stoi cannot
    // overflow an int. With ten digits the character after the ninth is not a dot, and the line is
    // no list item.
    size_t n = 0;
    while (n < s.size() && n < 9 && std::isdigit(static_cast<unsigned char>(s[n])))
        ++n;
    if (n == 0 || n + 1 >= s.size() || s[n] != '.' || s[n + 1] != ' ')
        return 0;
    number = std::stoi(std::string(s.substr(0, n)));
    return n + 2;
}

// "![alt](target)" standing alone on its line.
bool Picture(std::string_view s, std::string &alt, std::string &target) {
    if (s.size() < 5 || s.substr(0, 2) != "![" || s.back() != ')')
        return false;
    size_t close = s.find("](");
    if (close == std::string_view::npos)
        return false;
    // For "![a](b.png)" close is 3 and the size 11, so alt is the one character at 2 and target
    // the five characters from 5.
    alt = s.substr(2, close - 2);
    target = s.substr(close + 2, s.size() - close - 3);
    return true;
}

// Adds text in the given style, ignoring whatever text the style span itself carries. Text in the
// same style as the last span is joined to it, so neighbouring spans always differ in style; empty
// text adds nothing.
void AddSpan(std::vector<HelpSpan> &spans, const HelpSpan &style, std::string_view text) {
    if (text.empty())
        return;
    if (!spans.empty() && spans.back().bold == style.bold && spans.back().italic == style.italic &&
        spans.back().code == style.code) {
        spans.back().text += text;
        return;
    }
    HelpSpan span = style;
    span.text = text;
    spans.push_back(span);
}
} // namespace

// Walks the text once, collecting plain characters in run. A mark that changes the style flushes
// run first, so the characters before it keep the old style. A mark without its partner is kept as
// literal text.
std::vector<HelpSpan> ParseHelpInline(std::string_view text) {
    std::vector<HelpSpan> spans;
    HelpSpan style;
    std::string run;
    auto flush = [&] {
        AddSpan(spans, style, run);
        run.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash before punctuation makes that character literal, so "\*" gives a star that
        // opens nothing. Before a letter or at the end of the text the backslash itself is kept.
        if (c == '\\' && i + 1 < text.size() &&
            std::ispunct(static_cast<unsigned char>(text[i + 1]))) {
            run += text[++i];
        } else if (c == '`') {
            size_t close = text.find('`', i + 1);
            if (close == std::string_view::npos) {
                run += c;
                continue;
            }
            flush();
            // Code keeps the bold or italic around it. Its content is copied whole, so stars,
            // brackets and backslashes inside it are not marks.
            HelpSpan code = style;
            code.code = true;
            AddSpan(spans, code, text.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '*' && i + 1 < text.size() && text[i + 1] == '*') {
            // A mark opens only when it has a partner later on; a lone one is a literal.
            if (!style.bold && text.find("**", i + 2) == std::string_view::npos) {
                // Both stars are taken at once; otherwise the second would be looked at again as
                // an italic mark.
                run += "**";
                ++i;
                continue;
            }
            flush();
            style.bold = !style.bold;
            ++i;
        } else if (c == '*') {
            bool opening = !style.italic;
            // An opening star must have a character other than a blank after it and another star
            // later, so the star in "2 * 3" stays a star. A closing star has no such test.
            if (opening && (i + 1 >= text.size() || text[i + 1] == ' ' ||
                            text.find('*', i + 1) == std::string_view::npos)) {
                run += c;
                continue;
            }
            flush();
            style.italic = !style.italic;
        } else if (c == '[') {
            size_t close = text.find("](", i);
            size_t end = close == std::string_view::npos ? close : text.find(')', close);
            if (end == std::string_view::npos) {
                run += c;
                continue;
            }
            // The link's words stay; where it leads does not help inside the program.
            std::vector<HelpSpan> inner = ParseHelpInline(text.substr(i + 1, close - i - 1));
            flush();
            for (HelpSpan span : inner) {
                // The styles around the link are added to those inside it, so a link within bold
                // text stays bold.
                span.bold = span.bold || style.bold;
                span.italic = span.italic || style.italic;
                AddSpan(spans, span, span.text);
            }
            i = end;
        } else {
            run += c;
        }
    }
    flush();
    return spans;
}

std::string HelpPlainText(const std::vector<HelpSpan> &spans) {
    std::string text;
    for (const HelpSpan &span : spans)
        text += span.text;
    return text;
}

// Reads line by line. A heading, paragraph or list item is pushed at once but stays open, its text
// gathering in pending, until close parses that text into the block's spans. Code lines and
// pictures are pushed complete.
std::vector<HelpBlock> ParseHelpMarkdown(std::string_view markdown) {
    std::vector<HelpBlock> blocks;
    std::string pending; // the text of the open paragraph or list item
    // While this is true, blocks.back() is the block that pending belongs to, so anything that
    // pushes a block must call close first.
    bool open = false;
    bool fenced = false;
    auto close = [&] {
        // Inline marks are parsed once the whole text is gathered, so emphasis may begin on one
        // line and end on the next.
        if (open)
            blocks.back().spans = ParseHelpInline(pending);
        pending.clear();
        open = false;
    };
    auto start = [&](HelpBlockKind kind, int level, int number, std::string_view text) {
        close();
        HelpBlock block;
        block.kind = kind;
        block.level = level;
        block.number = number;
        blocks.push_back(block);
        pending = text;
        open = true;
    };

    size_t at = 0;
    // With <= the last line is read even without a newline after it. Text ending in a newline
    // gives one more, empty line, which does no harm.
    while (at <= markdown.size()) {
        size_t end = markdown.find('\n', at);
        if (end == std::string_view::npos)
            end = markdown.size();
        std::string_view raw = markdown.substr(at, end - at);
        at = end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        std::string_view line = Trim(raw);

        // Whatever follows the three marks, such as a language name, is dropped. A fence that is
        // never closed turns the rest of the text into code.
        if (line.substr(0, 3) == "```") {
            close();
            fenced = !fenced;
            continue;
        }
        // Tested before the empty line and the other marks, so blank lines inside a fence become
        // code blocks too and nothing in them is interpreted. The untrimmed line is used, to keep
        // its indentation.
        if (fenced) {
            HelpBlock code;
            code.kind = HelpBlockKind::Code;
            code.spans.push_back({std::string(raw), false, false, true});
            blocks.push_back(code);
            continue;
        }
        if (line.empty()) {
            close();
            continue;
        }
        // Measured on raw, because line has already lost its leading blanks.
        size_t indent = Indent(raw);
        int level = HeadingLevel(line);
        std::string alt, target;
        int number = 0;
        if (level && indent < 4) {
            start(HelpBlockKind::Heading, level, 0, Trim(line.substr(level)));
        } else if (Picture(line, alt, target)) {
            // Ends the open block and leaves none open, so text on the next line starts a new
            // paragraph instead of running on from the picture.
            close();
            HelpBlock picture;
            picture.kind = HelpBlockKind::Picture;
            picture.spans.push_back({alt});
            picture.target = target;
            blocks.push_back(picture);
        } else if (size_t n = BulletMarker(line)) {
            // Two or more spaces of indent make a nested item; deeper indents are still level 1.
            start(HelpBlockKind::Bullet, indent >= 2 ? 1 : 0, 0, line.substr(n));
        } else if (size_t n = NumberMarker(line, number)) {
            start(HelpBlockKind::Numbered, indent >= 2 ? 1 : 0, number, line.substr(n));
        } else if (open && blocks.back().kind != HelpBlockKind::Heading) {
            pending += ' ';
            pending += line;
        } else {
            start(HelpBlockKind::Paragraph, 0, 0, line);
        }
    }
    close();
    return blocks;
}

namespace {
// One UTF-8 character from `s` at `i` (moved past it); a broken sequence reads as U+FFFD.
char32_t NextCharacter(std::string_view s, size_t &i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80)
        return c;
    // The lead byte tells how many bytes follow. A byte from 0x80 to 0xBF cannot start a character
    // and gives -1.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (more < 0)
        return 0xFFFD;
    // Keeps the payload bits of the lead byte: five, four or three for one, two or three following
    // bytes. E2 80 93 starts as 2, becomes 0x80 and then 0x2013.
    char32_t code = c & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        // The byte that does not fit is left unread, so it starts the next character and is not
        // lost.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return code;
}

// Builds the rich text and counts, in step, the characters the control will hold. The offsets of
// headings and pictures are read from that count, so whatever adds a visible character must raise
// length by one and pure formatting must not.
class RtfWriter {
public:
    std::string rtf;
    long length = 0; // characters of the control's text so far

    void Unicode(int unit) {
        char text[16];
        std::snprintf(text, sizeof text, "\\u%d?", unit > 0x7FFF ? unit - 0x10000 : unit);
        rtf += text;
        ++length;
    }
    void Text(std::string_view s) {
        for (size_t i = 0; i < s.size();) {
            char32_t c = NextCharacter(s, i);
            // These three are rich text syntax and need a backslash, which the control does not
            // count as a character.
            if (c == '\\' || c == '{' || c == '}') {
                rtf += '\\';
                rtf += static_cast<char>(c);
                ++length;
            } else if (c == '\t') {
                Tab();
            } else if (c >= 0x20 && c < 0x80) {
                rtf += static_cast<char>(c);
                ++length;
            } else if (c >= 0x10000) {
                // Beyond 0xFFFF a character is written as a surrogate pair and counts as two:
                // U+1F600 gives 0xD83D and 0xDE00.
                Unicode(0xD800 + ((c - 0x10000) >> 10));
                Unicode(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else if (c >= 0x80) {
                Unicode(static_cast<int>(c));
            }
        }
    }
    void Tab() {
        rtf += "\\tab ";
        ++length;
    }
    void Spans(const std::vector<HelpSpan> &spans) {
        for (const HelpSpan &span : spans) {
            // The braces confine the styles to this span, so none has to be switched off again.
            rtf += '{';
            if (span.bold)
                rtf += "\\b";
            if (span.italic)
                rtf += "\\i";
            if (span.code)
                rtf += "\\f1\\cf1";
            // A blank ends a control word; straight after the brace it would be text.
            if (span.bold || span.italic || span.code)
                rtf += ' ';
            Text(span.text);
            rtf += '}';
        }
    }
    void EndParagraph() {
        rtf += "\\par\n";
        ++length;
    }
};

// Indexed by level less one, with sizes in half-points: 18, 15 and 12 points. The space before and
// after is in twips.
const char *const HeadingFormat[] = {"\\fs36\\sb120\\sa160", "\\fs30\\sb280\\sa120",
                                     "\\fs24\\sb200\\sa80"};
} // namespace

void FitHelpPicture(int width, int height, int available, int &shownWidth, int &shownHeight) {
    shownWidth = width;
    shownHeight = height;
    if (available > 0 && width > available) {
        shownWidth = available;
        shownHeight =
            static_cast<int>((static_cast<long long>(height) * available + width / 2) / width);
    }
    // A very flat picture can round to nothing: 2000 by 1 in 500 pixels gives height 0, raised to
    // 1 here.
    shownWidth = shownWidth < 1 ? 1 : shownWidth;
    shownHeight = shownHeight < 1 ? 1 : shownHeight;
}

HelpLayout LayOutHelp(const std::vector<HelpBlock> &blocks, const HelpPictures &pictures) {
    HelpLayout layout;
    RtfWriter out;
    // The formats below refer to these tables by number: \f0 and \f1 are the fonts, \cf1 the dark
    // red of inline code and \cf2 the dark blue of headings. The empty first colour entry is the
    // default colour.
    out.rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
              "{\\fonttbl{\\f0\\fswiss Tahoma;}{\\f1\\fmodern Courier New;}}"
              "{\\colortbl;\\red128\\green0\\blue0;\\red0\\green0\\blue128;}\n";
    for (const HelpBlock &block : blocks) {
        switch (block.kind) {
        case HelpBlockKind::Heading: {
            int level = block.level < 1 ? 1 : block.level > 3 ? 3 : block.level;
            // Taken before any of the heading is written, so the offset is that of its first
            // character. The section keeps the block's own level; only the format is limited to
            // three.
            layout.sections.push_back({HelpPlainText(block.spans), block.level, out.length});
            // \pard and \plain drop the paragraph and character formatting of the block before,
            // which would otherwise carry over.
            out.rtf += "\\pard\\plain\\f0\\b\\cf2";
            out.rtf += HeadingFormat[level - 1];
            out.rtf += ' ';
            out.Spans(block.spans);
            break;
        }
        case HelpBlockKind::Paragraph:
            out.rtf += "\\pard\\plain\\f0\\fs20\\sa120 ";
            out.Spans(block.spans);
            break;
        case HelpBlockKind::Bullet:
        case HelpBlockKind::Numbered: {
            // A hanging indent: the mark, a tab, and the text aligned at the tab stop.
            int indent = 400 + 400 * block.level;
            out.rtf += "\\pard\\plain\\f0\\fs20\\sa60\\fi-280\\li" + std::to_string(indent) +
                       "\\tx" + std::to_string(indent) + ' ';
            if (block.kind == HelpBlockKind::Bullet)
                out.Text(block.level ? "\xE2\x80\x93" /* – */ : "\xE2\x80\xA2" /* • */);
            else
                out.Text(std::to_string(block.number) + ".");
            out.Tab();
            out.Spans(block.spans);
            break;
        }
        case HelpBlockKind::Code:
            out.rtf += "\\pard\\plain\\f1\\fs18\\li400 ";
            // A new span with the text alone, so the line takes the block's fixed-width font and
            // not the red of inline code.
            out.Spans({{block.spans.empty() ? "" : block.spans[0].text}});
            break;
        case HelpBlockKind::Picture: {
            int width = 0, height = 0;
            // Both functions are empty in the default HelpPictures, and calling an empty
            // std::function throws, so they are tested first. Without a usable picture the case
            // goes on to the line of text below.
            if (pictures.size && pictures.bitmapHex && pictures.size(block.target, width, height) &&
                width > 0 && height > 0) {
                int shownWidth = 0, shownHeight = 0;
                FitHelpPicture(width, height, pictures.textWidth, shownWidth, shownHeight);
                layout.pictures.push_back({block.target, out.length, shownWidth, shownHeight});
                // The bitmap is made at the size it shows, so the control draws it pixel for
                // pixel; the goal sizes (twips) say that size again.
                out.rtf += "\\pard\\plain\\f0\\fs18\\sa120\\li400 {\\pict\\dibitmap0\\picw" +
                           std::to_string(shownWidth) + "\\pich" + std::to_string(shownHeight) +
                           "\\picwgoal" + std::to_string(shownWidth * pictures.twipsPerPixel) +
                           "\\pichgoal" + std::to_string(shownHeight * pictures.twipsPerPixel) +
                           "\n" + pictures.bitmapHex(block.target, shownWidth, shownHeight) + "}";
                // Raised after the offset was recorded, as the whole picture is one character to
                // the control.
                ++out.length;
                break;
            }
            out.rtf += "\\pard\\plain\\f0\\fs18\\i\\sa120\\li400 ";
            out.Text("[Picture: " + HelpPlainText(block.spans) + "]");
            break;
        }
        }
        out.EndParagraph();
    }
    out.rtf += "}";
    layout.rtf = out.rtf;
    return layout;
}
