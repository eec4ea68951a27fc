// The forms of the programmer's attention, version and model replies.
#include "link/version_reply.h"

#include <cstdlib>
#include <cstring>

bool IsAttentionReply(int model, const char *line) {
    if (model == 11)
        return std::memcmp(line, "RA \r\n", 5) == 0;
    return std::memcmp(line, "00\r\n", 4) == 0;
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

int ModelFromModelReply(const char *line) {
    const char *field = line;
    while (*field == ':')
        ++field;
    if (*field == '\0')
        return 0;
    return std::strncmp(field, "00", 2) == 0 ? 33 : 22;
}

bool ParseVersionLine11(const char *line, std::string &version) {
    if (line[0] == ' ' && line[1] == 'r')
        return true;
    const char *p = line;
    while (*p == 'v')
        ++p;
    if (*p == '\0')
        return false;
    const char *v = std::strchr(p + 1, 'v');
    if (!v)
        return false;
    const char *candidate = v + 1;
    std::size_t length = std::strcspn(candidate, "\r\n");
    if (length == 0)
        return false;
    if (length >= 2 && candidate[0] == 'e' && candidate[1] == 'r')
        version.assign(length > 3 ? candidate + 3 : candidate + length,
                       length > 3 ? length - 3 : 0);
    return true;
}

bool IsVersionEndLine11(const char *line) {
    return line[0] == 'R' && line[1] != '\0' && line[2] != '\0' && line[3] == 'E';
}

float VersionNumber(const std::string &text) {
    return std::strtof(text.c_str(), nullptr);
}
