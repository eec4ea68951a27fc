// The forms of the programmer's attention, version and model replies.
#include "link/version_reply.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "link/model_traits.h"

// Turns one received, NUL-terminated line into a yes or no, a version text or a model number,
// keeping no state between calls. For a "00:" version line, ParseVersionLine extracts the text,
// and ParseWholeVersionLine adds the strict check on top of it. The model 11 answers have their
// own parsers, and VersionHundredths makes a version text comparable as an integer.
bool IsAttentionReply(int model, const char *line) {
    // strncmp stops at the line's end; a shorter line never matches.
    const char *success = TraitsOf(model).attentionReply;
    return std::strncmp(line, success, std::strlen(success)) == 0;
}

bool ParseVersionLine(const char *line, std::string &version) {
    if (std::strncmp(line, "00:", 3) != 0)
        return false;
    const char *start = line + 3;
    while (*start == '\r')
        ++start;
    if (*start == '\0')
        return false;
    const char *end = std::strchr(start, '\r');
    version.assign(start, end ? static_cast<std::size_t>(end - start) : std::strlen(start));
    return true;
}

bool IsVersionNumber(const std::string &version) {
    const std::size_t point = version.find('.');
    if (point == std::string::npos || point == 0 || point + 1 == version.size())
        return false;
    // A second point fails here as well, since only the first one's position is exempt from the
    // digit test.
    for (std::size_t i = 0; i < version.size(); ++i)
        if (i != point && (version[i] < '0' || version[i] > '9'))
            return false;
    return true;
}

bool ParseWholeVersionLine(const char *line, std::string &version) {
    std::string found;
    // Rebuilding the line from the version found catches what the lenient parser skips: "00:", CR,
    // "1.58", CR LF yields "1.58" but differs from the rebuilt line. The result goes to a local
    // first, so `version` is untouched on failure.
    if (!ParseVersionLine(line, found) || !IsVersionNumber(found) ||
        std::string(line) != "00:" + found + "\r\n")
        return false;
    version = found;
    return true;
}

int ModelFromModelReply(const char *line) {
    const char *field = line;
    while (*field == ':')
        ++field;
    if (*field == '\0')
        return 0;
    return std::strncmp(field, "00", 2) == 0 ? 33 : 22;
}

bool ParseVersionLine11(const char *line, std::string &version) {
    // True without a version: `version` keeps what the caller had in it.
    if (line[0] == ' ' && line[1] == 'r')
        return true;
    const char *p = line;
    while (*p == 'v')
        ++p;
    if (*p == '\0')
        return false;
    // The search starts one past the first character that is not 'v', so a 'v' opening the line is
    // not taken for the one before the version.
    const char *v = std::strchr(p + 1, 'v');
    if (!v)
        return false;
    const char *candidate = v + 1;
    std::size_t length = std::strcspn(candidate, "\r\n");
    if (length == 0)
        return false;
    // For "ver 1.02" the text after the 'v' is "er 1.02", 7 long; skipping "er" and the separator
    // leaves 4, "1.02". With 3 or fewer there is nothing after the separator, and `version`
    // becomes empty.
    if (length >= 2 && candidate[0] == 'e' && candidate[1] == 'r')
        version.assign(length > 3 ? candidate + 3 : candidate + length,
                       length > 3 ? length - 3 : 0);
    return true;
}

bool IsVersionEndLine11(const char *line) {
    // The tests for the terminator come before line[3] is read, so a short line is not read past
    // its end.
    return line[0] == 'R' && line[1] != '\0' && line[2] != '\0' && line[3] == 'E';
}

int VersionHundredths(const std::string &text) {
    const char *p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // One above INT_MAX, so that a negated value can still reach INT_MIN; the final clamp brings a
    // positive one back to INT_MAX.
    const long long limit = static_cast<long long>(INT_MAX) + 1;
    long long value = 0; // in hundredths, stops growing at the limit
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min(limit, value * 10 + (*p - '0') * 100LL);
    bool cutOff = false; // digits beyond the hundredths that are not all zero
    if (*p == '.') {
        ++p;
        // "1.58" starts at 100, adds 5 * 10 and 8 * 1, and gives 158. After that `place` is 0, and
        // further digits only decide cutOff: "-1.579" gives -(157 + 1) = -158, while "1.579" gives
        // 157.
        for (int place = 10; *p >= '0' && *p <= '9'; ++p, place /= 10) {
            if (place > 0)
                value = std::min(limit, value + (*p - '0') * place);
            else if (*p != '0')
                cutOff = true;
        }
    }
    // Cut towards minus infinity, so that "below 1.58" holds for the number iff for its hundredths.
    if (negative)
        value = -(value + (cutOff ? 1 : 0));
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}
