// The nearest word by edit distance (with swaps of neighbouring letters), for "did you mean".
#include "cli/nearest_word.h"

#include <algorithm>
#include <cctype>

namespace {
// Finds the candidate closest to a typed word, or nothing when the choice is unclear. Distance
// fills a table in which d[i][j] is the cost of turning the first i letters of one word into the
// first j of the other; NearestWord keeps the lowest cost and whether two candidates share it.
std::size_t Distance(const std::string &a, const std::string &b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t change = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                                         std::tolower(static_cast<unsigned char>(b[j - 1]))
                                     ? 0
                                     : 1;
            // Drop, add or change a letter; the swap below makes "raed" one edit from "read"
            // instead of two.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}
} // namespace

std::string NearestWord(const std::string &typed, const std::vector<std::string> &candidates) {
    // Words of a command line are short; a long one is no slip of a known word.
    if (typed.empty() || typed.size() > 64)
        return {};
    std::size_t limit = typed.size() >= 6 ? 2 : 1;
    std::string best;
    std::size_t bestDistance = limit + 1;
    bool tie = false;
    for (const std::string &candidate : candidates) {
        std::size_t distance = Distance(typed, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
            tie = false;
        } else if (distance == bestDistance && candidate != best) {
            // The same word listed twice is no tie. A tie beyond the limit does no harm, as a
            // nearer candidate clears it.
            tie = true;
        }
    }
    return bestDistance <= limit && !tie ? best : std::string();
}
