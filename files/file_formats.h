// The four data file formats: one reader and one writer each, and the table that the program's
// load and save flow and the command-line tool both choose among them by.
// Readers clear StopReading, read `source` to its end or until StopReading, store into the image
// through the FileOffset/LoadBufferStart mapping, show their messages and questions owned by
// `owner`, and return 1 when the file was read to its proper end (0 when a fault or an answer
// ended it early; `report` says why). Writers write SaveBufferStart..SaveBufferEnd and return 1
// when every byte reached `sink`. Neither opens nor closes the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/byte_stream.h"
#include "files/transfer_state.h"
#include "platform/ui.h"

int ReadIntelHex(WindowRef owner, ByteSource &source, LoadReport &report);
int WriteIntelHex(WindowRef owner, ByteSink &sink);
int ReadMotorolaS(WindowRef owner, ByteSource &source, LoadReport &report);
int WriteMotorolaS(WindowRef owner, ByteSink &sink);
int ReadTektronix(WindowRef owner, ByteSource &source, LoadReport &report);
int WriteTektronix(WindowRef owner, ByteSink &sink);
int ReadBinary(WindowRef owner, ByteSource &source, LoadReport &report);
int WriteBinary(WindowRef owner, ByteSink &sink);

struct FileFormatEntry {
    int id;            // the FileFormat value
    const char *title; // how the command-line tool names it in its messages
    // The first byte of a file that makes a load guess this format; 0 for none.
    int firstByte;
    // Whether "OffSet Address" moves its file addresses (the others ignore it, with a warning).
    bool usesOffset;
    int (*reader)(WindowRef owner, ByteSource &source, LoadReport &report);
    int (*writer)(WindowRef owner, ByteSink &sink);
    const char *names;      // the command-line tool's names for it, any case
    const char *extensions; // output file extensions that choose it, any case
};

// In the order of the LOADFILE and SAVEFILE radio buttons. Names and extensions are lists of
// words separated by blanks.
// clang-format off
inline constexpr FileFormatEntry FileFormats[] = {
//   id               title            first byte  offset  reader         writer
//   names                             extensions
    {FormatIntelHex,  "Intel HEX",     ':',        true,   ReadIntelHex,  WriteIntelHex,
     "ihex intel hex i",               "hex ihx ihex h86"},
    {FormatMotorolaS, "Motorola S",    'S',        true,   ReadMotorolaS, WriteMotorolaS,
     "srec motorola s mot m",          "s srec s19 s28 s37 mot mhx sx"},
    {FormatTektronix, "Tektronix hex", '/',        false,  ReadTektronix, WriteTektronix,
     "tek tektronix t",                "tek tex"},
    {FormatBinary,    "Binary",        0,          false,  ReadBinary,    WriteBinary,
     "bin binary raw b",               "bin"},
};
// clang-format on
inline constexpr int FileFormatCount = sizeof FileFormats / sizeof FileFormats[0];

// A file that its first byte or its extension does not place is taken as binary.
inline constexpr int FallbackFileFormat = FormatBinary;

// The table's entry for `format`; nullptr for a value that names none.
const FileFormatEntry *FindFileFormat(int format);
// The format a file's first byte suggests (a lower-case 's' gives the fallback too).
int GuessFileFormat(int firstByte);
// The format the first `count` bytes of a file suggest. A UTF-8 byte order mark and blank lines
// before the first record are passed over, as the text readers pass them over.
int GuessFileStart(const uint8_t *bytes, std::size_t count);
// The first bytes of a file as a message shows them: printable text in quotes ("hello"), else
// the first bytes in hexadecimal (bytes 7F 45 4C 46).
std::string FileStartText(const uint8_t *bytes, std::size_t count);
// The text format whose usual extension `path` ends in (.hex .ihx .ihex .mot .s19 .s28 .s37
// .srec .sx .tek, any case); 0 for any other name.
int ExtensionTextFormat(const std::string &path);
// The extension of `path` with its dot (".hex"); empty when it has none.
std::string FileExtension(const std::string &path);
// The program's warning when `path`'s extension says a text format that the file, whose first
// bytes are `head`, does not start as (the format `guessed`); empty when they agree.
std::string NameAndStartWarning(const std::string &path, int guessed, const std::string &head);
// The format a command-line name stands for; 0 for an unknown name.
int FormatFromName(const std::string &name);
// The format an output file name's extension chooses; the fallback for anything unknown.
int FormatFromExtension(const std::string &path);
// The same, but 0 for an extension that names no format (or none at all).
int KnownFormatFromExtension(const std::string &path);
// The format's title; "unknown" for a value that names none.
const char *FormatTitle(int format);

// The reader or writer of `format`; 0 for a value that names none. The writer is not run for a
// save range outside the image.
int RunReader(int format, WindowRef owner, ByteSource &source, LoadReport &report);
int RunWriter(int format, WindowRef owner, ByteSink &sink);

// A warning box with the system's caption, owned by `owner`.
void ShowFileWarning(WindowRef owner, const char *text);
// A Yes/No question with the warning icon; true for Yes.
bool AskFileQuestion(WindowRef owner, const char *text);
