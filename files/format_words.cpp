// The format lists of the help texts and the messages, from the format table. The texts are
// put together by appending, never as a literal plus a string: mingw's GCC 12 warns falsely of
// an overlap in that (GCC bug 105651).
#include "files/format_words.h"

#include <vector>

namespace {
// The words of `list` each with a dot before it, joined by blanks, after `text`.
void AddDottedWords(std::string &text, const char *list) {
    for (const std::string &word : ListWords(list)) {
        // The blank goes in front of every word but the first in the whole text, so a caller can
        // pass the same string for several lists and they run on with single blanks.
        if (!text.empty())
            text += ' ';
        text += '.';
        text += word;
    }
}

// The result points into the caller's rows and is null when they hold no row with the fallback id,
// so callers must check it.
const FileFormatEntry *Fallback(FormatRows formats) {
    for (const FileFormatEntry &entry : formats)
        if (entry.id == FallbackFileFormat)
            return &entry;
    return nullptr;
}
} // namespace

std::string JoinedList(const std::vector<std::string> &words, const char *last) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Testing i > 0 first keeps a single word free of the joining word. With three words, i =
        // 1 gets ", " and i = 2 gets " or ", giving "a, b or c"; an empty list gives an empty
        // text.
        if (i > 0 && i + 1 == words.size()) {
            text += ' ';
            text += last;
            text += ' ';
        } else if (i > 0) {
            text += ", ";
        }
        text += words[i];
    }
    return text;
}

std::string FormatNamesText(const char *also, FormatRows formats) {
    std::vector<std::string> names;
    for (const FileFormatEntry &entry : formats)
        names.push_back(entry.name);
    // Added before joining, so this word takes the place after "or" and the last format gets a
    // comma instead.
    if (also != nullptr)
        names.push_back(also);
    return JoinedList(names, "or");
}

std::string FormatNamesWithAliasesText(FormatRows formats) {
    std::vector<std::string> names;
    for (const FileFormatEntry &entry : formats) {
        std::vector<std::string> aliases = ListWords(entry.helpAliases);
        std::string text = entry.name;
        for (std::size_t i = 0; i < aliases.size(); ++i) {
            // The first alias opens the parenthesis, so a row without aliases must not get the
            // closing one below.
            text += i == 0 ? " (" : ", ";
            text += aliases[i];
        }
        if (!aliases.empty())
            text += ')';
        names.push_back(text);
    }
    return JoinedList(names, "or");
}

std::string FirstByteGuessText(FormatRows formats) {
    std::string text;
    for (const FileFormatEntry &entry : formats)
        if (entry.firstByte != 0) {
            text += '\'';
            text += static_cast<char>(entry.firstByte);
            text += "' ";
            text += entry.name;
            // A comma can follow every row because the "anything else" part always comes after.
            text += ", ";
        }
    const FileFormatEntry *fallback = Fallback(formats);
    text += "anything else ";
    text += fallback != nullptr ? fallback->name : "";
    return text;
}

std::string TextExtensionsText(FormatRows formats) {
    std::string text;
    for (const FileFormatEntry &entry : formats)
        AddDottedWords(text, entry.textExtensions);
    return text;
}

std::string OutputExtensionsText(FormatRows formats) {
    std::string text;
    for (const FileFormatEntry &entry : formats) {
        // Each row starts from an empty string; appending straight to the text would put a second
        // blank after "; ".
        std::string words;
        AddDottedWords(words, entry.extensions);
        if (!text.empty())
            text += "; ";
        text += words;
        text += ' ';
        text += entry.name;
    }
    return text;
}

std::string FormatProseText(FormatRows formats) {
    std::vector<std::string> titles;
    for (const FileFormatEntry &entry : formats)
        titles.push_back(entry.inProse);
    return JoinedList(titles, "and");
}

std::string FormatProseText(bool usesOffset, FormatRows formats) {
    std::vector<std::string> titles;
    for (const FileFormatEntry &entry : formats)
        if (entry.usesOffset == usesOffset)
            titles.push_back(entry.inProse);
    return JoinedList(titles, "and");
}

std::string OpenDialogFilterText(FormatRows formats) {
    std::string text;
    for (const FileFormatEntry &entry : formats) {
        std::string filter = entry.openFilter;
        std::size_t bar = filter.find('|');
        if (bar == std::string::npos)
            continue;
        // The label and pattern become two NUL-terminated strings in place: "A|*.a" turns into
        // "A", NUL, "*.a". Appending the std::string copies its full length, past the inner NUL.
        filter[bar] = '\0';
        text += filter;
        text += '\0';
    }
    text += "All Fill(*.*)";
    text += '\0';
    text += "*.*";
    text += '\0';
    // This extra NUL ends the list. It is appended as a char, since a "\0" literal would count as
    // empty text.
    text += '\0';
    return text;
}
