// The conversion loop over iconv.
#include "platform/posix/iconv_text.h"

#include <cerrno>
#include <iconv.h>

// Converts in pieces of up to 256 output bytes, appending each to `out`. `in` is a copy because
// iconv wants a pointer to non-const input.
bool IconvConvert(const char *to, const char *from, std::string in, IconvSkip skip,
                  std::string &out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char *next = in.data();
    std::size_t left = in.size();
    char buffer[256];
    while (left > 0) {
        char *put = buffer;
        std::size_t room = sizeof buffer;
        std::size_t done = iconv(cd, &next, &left, &put, &room);
        out.append(buffer, static_cast<std::size_t>(put - buffer));
        // E2BIG only means that the buffer is full, and the next round goes on. Otherwise `skip`
        // must return at least 1, or the loop would never end.
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += '?';
            std::size_t passed = skip(next, left);
            if (passed > left)
                passed = left;
            next += passed;
            left -= passed;
        }
    }
    iconv_close(cd);
    return true;
}
