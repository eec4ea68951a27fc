// What the LOADFILE and SAVEFILE dialogs do with their fields, apart from the windows: the texts
// they show and the checks and settings of their OK buttons.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// The format radio button of `format` (the buttons follow the format table's order).
int FormatButton(int format);
// The format of the first format radio button that `isChecked` says is checked, or `current`
// when none is.
int FormatFromButtons(const std::function<bool(int button)> &isChecked, int current);
// "%ld Bytes" for the file length label.
std::string FileLengthText(uint32_t size);
// "%08lX" for the SAVEFILE address fields.
std::string AddressFieldText(uint32_t value);
// The folder part of a path: the text up to and including its last backslash (or slash); empty
// when there is none.
std::string FolderOfPath(const std::string &path);

// LOADFILE's OK: sets FileFormat, ImageChanged, FileOffset and LoadBufferStart from the fields
// (writable texts of at most 126 characters, rewritten by ParseHexField). There is no check: a
// field without digits counts as 0.
void AcceptLoadFields(int format, char *offsetText, char *startText);
// SAVEFILE's OK: 1 with FileFormat, FileOffset, SaveBufferStart and SaveBufferEnd set from the
// fields; 0 with nothing changed when the start or end field has no digits, lies outside the
// image, or the start lies above the end (the dialog then shows message 901 and stays open).
int AcceptSaveFields(int format, char *offsetText, char *startText, char *endText);
