// The word a mistyped command or option was most likely meant to be, for "did you mean".
#pragma once
#include <string>
#include <vector>

// The one candidate nearest to `typed` (fewest letters added, dropped, changed or swapped), when
// it is near enough to be a slip: at most one edit for short words, two from six letters on, and
// none nearer or as near. Empty when there is no such candidate.
std::string NearestWord(const std::string &typed, const std::vector<std::string> &candidates);
