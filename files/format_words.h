// The formats as the help texts and the messages list them, made from the format table so that
// a new row shows in every list. Each takes the rows to list; the table by default.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "files/file_formats.h"

using FormatRows = std::span<const FileFormatEntry>;

// "a, b, c or d" ("and" for `last` = "and"); one word alone, two as "a or b".
std::string JoinedList(const std::vector<std::string> &words, const char *last);
// The formats' own names: "ihex, srec, tek or bin"; with `also`, that word after them
// ("ihex, srec, tek, bin or guess").
std::string FormatNamesText(const char *also = nullptr, FormatRows formats = FileFormats);
// The names with the aliases the help gives: "ihex (intel, hex), ..., or bin (binary, raw)".
std::string FormatNamesWithAliasesText(FormatRows formats = FileFormats);
// How a load guesses: "':' ihex, 'S' srec, '/' tek, anything else bin".
std::string FirstByteGuessText(FormatRows formats = FileFormats);
// The text formats' extensions with their dots: ".hex .ihx .ihex .mot ... .tek".
std::string TextExtensionsText(FormatRows formats = FileFormats);
// Which output extension chooses which format: ".hex .ihx .ihex .h86 ihex; ...; .bin bin".
std::string OutputExtensionsText(FormatRows formats = FileFormats);
// The formats as a sentence names them ("Intel HEX, Motorola S, Tektronix hex and binary"):
// all of them, or only those that take the offset (`usesOffset` true) or ignore it (false).
std::string FormatProseText(FormatRows formats = FileFormats);
std::string FormatProseText(bool usesOffset, FormatRows formats = FileFormats);
// The open dialog's filter list: each row's openFilter, then every file, as
// "Label\0pattern\0...\0\0" (the double NUL included in the string's length).
std::string OpenDialogFilterText(FormatRows formats = FileFormats);
