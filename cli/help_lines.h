// Help paragraphs laid out in lines, for the help texts that are put together from parts (the
// format lists) and so cannot be broken by hand.
#pragma once
#include <string>

// The widest line of qvprog's help.
inline constexpr std::size_t HelpWidth = 88;

// `text` after `head` in lines of at most HelpWidth columns, broken at blanks, the lines after
// the first indented to `head`'s width; every line ends with a line end. A word longer than a
// line gets a line of its own.
std::string HelpLines(const std::string &head, const std::string &text);
