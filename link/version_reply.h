// Reading the programmer's answers to the attention, version and model commands. Pure functions
// over one received line, so that every reply form can be checked without a port.
#pragma once
#include <string>

// The answer to the attention command: "RA " CR LF from a Quorvel-11, "00" CR LF from the others.
bool IsAttentionReply(int model, const char *line);

// A Quorvel-22/33 version line "00:<version>" CR LF. True with the version (the text after the
// colon, CRs before it skipped, up to the next CR) when the line has that form and a version.
bool ParseVersionLine(const char *line, std::string &version);

// A firmware version as the programmer reports it when the line is whole: digits, a point,
// digits ("1.58"). Anything else is a damaged version line (":1.58", "1*58", "1.5\x018").
bool IsVersionNumber(const std::string &version);
// The whole Quorvel-22/33 version line: exactly "00:", a version number and CR LF, nothing else.
// True with `version` set. (ParseVersionLine's skipping of CRs is for reading the text; whether
// the line is an answer is judged by every byte.)
bool ParseWholeVersionLine(const char *line, std::string &version);

// The answer to "33": a first colon-separated field beginning with "00" is a Quorvel-33, anything
// else a Quorvel-22. 0 when the line has no field at all.
int ModelFromModelReply(const char *line);

// The first line of a Quorvel-11's answer to "RT". Returns false when the line has no 'v' after
// its first character or nothing after that 'v'. Otherwise true, with `version` set when the text
// after the 'v' is "er", a separator and the version ("... ver 1.02"), and left alone when not, or
// when the line begins with a blank and 'r'.
bool ParseVersionLine11(const char *line, std::string &version);

// The last line of a Quorvel-11's answer to "RT": 'R' first and 'E' fourth.
bool IsVersionEndLine11(const char *line);

// A version text as a number in hundredths (1.58 -> 158): the longest leading decimal number
// (blanks and a sign before it allowed), cut down to whole hundredths, 0 when there is none. The
// digits are taken as they are, so a version compares with a threshold such as 1.58 exactly as
// its text reads; a number too large for an int gives INT_MAX (INT_MIN when negative).
int VersionHundredths(const std::string &text);

// The longest version text the settings file and the version dialog hold.
inline constexpr std::size_t RomVersionMaxLength = 19;
