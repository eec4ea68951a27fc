// Port names in the order a user counts them, for every platform's list of present ports.
#include "platform/port.h"

#include <algorithm>
#include <cctype>

namespace {
// Negative, zero or positive as `a` sorts before, with or after `b`: runs of digits by their
// value (then by length, so that "COM01" and "COM1" still differ), everything else by its
// upper-case byte.
int ComparePortNames(const std::string &a, const std::string &b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[j]);
        if (std::isdigit(x) && std::isdigit(y)) {
            std::size_t ie = i, je = j;
            while (ie < a.size() && a[ie] == '0')
                ++ie;
            while (je < b.size() && b[je] == '0')
                ++je;
            std::size_t iend = ie, jend = je;
            while (iend < a.size() && std::isdigit(static_cast<unsigned char>(a[iend])))
                ++iend;
            while (jend < b.size() && std::isdigit(static_cast<unsigned char>(b[jend])))
                ++jend;
            if (iend - ie != jend - je)
                return iend - ie < jend - je ? -1 : 1;
            const int digits = a.compare(ie, iend - ie, b, je, jend - je);
            if (digits != 0)
                return digits;
            if (iend - i != jend - j)
                return iend - i < jend - j ? -1 : 1;
            i = iend;
            j = jend;
            continue;
        }
        const int ux = std::toupper(x), uy = std::toupper(y);
        if (ux != uy)
            return ux < uy ? -1 : 1;
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j ? -1 : 1;
    return a.compare(b);
}
} // namespace

void SortPortNames(std::vector<std::string> &names) {
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return ComparePortNames(a, b) < 0;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
}
