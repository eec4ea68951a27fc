// The data file formats: one reader and one writer each, and the table that the program's
// load and save flow and the command-line tool both choose among them by.
// Readers clear StopReading, read `source` to its end or until StopReading, store into the image
// through the FileOffset/LoadBufferStart mapping, show their messages and questions owned by
// `owner`, and return 1 when the file was read to its proper end (0 when a fault or an answer
// ended it early; `report` says why). Writers write SaveBufferStart..SaveBufferEnd and return 1
// when every byte reached `sink`. Neither opens nor closes the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// How far the addresses of a format's files go, which decides whether a save range fits them.
struct FormatReach {
    enum Kind : uint8_t {
        Unset,       // no reach given: a row without one does not compile
        NoAddresses, // the bytes alone: any range of the image fits
        EndsAt,      // file addresses up to `last`; a range whose last file address passes it
                     // would be cut
        Repeats,     // addresses of as many bits as `last` has, which the writer repeats past it
    } kind = Unset;
    uint64_t last = 0;
};
constexpr FormatReach NoFileAddresses() {
    return {FormatReach::NoAddresses, 0};
}
constexpr FormatReach AddressesEndAt(uint64_t last) {
    return {FormatReach::EndsAt, last};
}
constexpr FormatReach AddressesRepeatAfter(uint64_t last) {
    return {FormatReach::Repeats, last};
}

struct FileFormatEntry {
    int id;            // the FileFormat value (files/transfer_state.h)
    const char *title; // how the messages name it
    // How a sentence of the help names it ("binary" where the title is "Binary").
    const char *inProse;
    // The first byte of a file that makes a load guess this format; 0 for none.
    int firstByte;
    // Whether "OffSet Address" moves its file addresses (the others ignore it, with a warning).
    bool usesOffset;
    FormatReach reach;
    int (*reader)(WindowRef owner, ByteSource &source, LoadReport &report);
    int (*writer)(WindowRef owner, ByteSink &sink);
    // Its own name: what a job file's Format= holds, and what the help and the messages call it.
    const char *name;
    const char *aliases;     // the other names qvprog takes for it, any case
    const char *helpAliases; // those of the aliases the help gives after its name
    const char *extensions;  // output file extensions that choose it, any case
    // The extensions that say a file is in this text format, so that a file named so but not
    // starting as one is questioned rather than taken as binary data.
    const char *textExtensions;
    // Its entry in the open dialog's filter list, "Label|pattern"; empty for none.
    const char *openFilter;
};

// In the order of the LOADFILE and SAVEFILE radio buttons. Name lists and extension lists are
// words separated by blanks; an empty list is a choice, a missing one does not compile.
// clang-format off
inline constexpr FileFormatEntry FileFormats[] = {
    {FormatIntelHex, "Intel HEX", "Intel HEX", ':', true,
     // Past the segmented form's megabyte the writer uses linear address records.
     AddressesEndAt(0xFFFFFFFF), ReadIntelHex, WriteIntelHex,
     "ihex", "intel hex i", "intel hex",
     "hex ihx ihex h86", "hex ihx ihex", "IntelHEX(*.hex)|*.hex"},
    {FormatMotorolaS, "Motorola S", "Motorola S", 'S', true,
     AddressesEndAt(0xFFFFFF), ReadMotorolaS, WriteMotorolaS,
     "srec", "motorola s mot m", "motorola s",
     "s srec s19 s28 s37 mot mhx sx", "mot s19 s28 s37 srec sx", "MotorolaSFormat(*.s)|*.s"},
    {FormatTektronix, "Tektronix hex", "Tektronix hex", '/', false,
     AddressesRepeatAfter(0xFFFF), ReadTektronix, WriteTektronix,
     "tek", "tektronix t", "tektronix",
     "tek tex", "tek", ""},
    {FormatBinary, "Binary", "binary", 0, false,
     NoFileAddresses(), ReadBinary, WriteBinary,
     "bin", "binary raw b", "binary raw",
     "bin", "", ""},
};
// clang-format on
inline constexpr int FileFormatCount = sizeof FileFormats / sizeof FileFormats[0];

// A file that its first byte or its extension does not place is taken as binary.
inline constexpr int FallbackFileFormat = FormatBinary;

// A value that names no format, for messages and tests.
inline constexpr int NoFileFormat = 0;

// Whether every row holds every fact; a fact left out stops the build below rather than
// defaulting.
constexpr bool FileFormatRowsComplete(std::span<const FileFormatEntry> rows) {
    int fallbacks = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FileFormatEntry &f = rows[i];
        // The values run 1, 2, ... in the order of the dialogs' buttons.
        if (f.id != static_cast<int>(i) + 1 || f.reach.kind == FormatReach::Unset ||
            f.reader == nullptr || f.writer == nullptr)
            return false;
        for (const char *text : {f.title, f.inProse, f.name, f.aliases, f.helpAliases, f.extensions,
                                 f.textExtensions, f.openFilter})
            if (text == nullptr)
                return false;
        if (f.title[0] == 0 || f.inProse[0] == 0 || f.name[0] == 0 || f.extensions[0] == 0)
            return false;
        // Text formats are told by their first byte; only the fallback has none.
        if (f.firstByte == 0)
            fallbacks += f.id == FallbackFileFormat ? 1 : 100;
        if ((f.textExtensions[0] != 0) != (f.firstByte != 0))
            return false;
        bool filterHasPattern = f.openFilter[0] == 0;
        for (const char *c = f.openFilter; *c != 0; ++c)
            filterHasPattern = filterHasPattern || *c == '|';
        if (!filterHasPattern)
            return false;
    }
    return fallbacks == 1;
}
static_assert(FileFormatRowsComplete(FileFormats), "a row of FileFormats lacks a fact");

// The blank-separated words of one of the table's lists.
std::vector<std::string> ListWords(const char *list);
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
// The text format whose text extension `path` ends in (its row's textExtensions, any case); 0
// for any other name.
int ExtensionTextFormat(const std::string &path);
// The extension of `path` with its dot (".hex"); empty when it has none.
std::string FileExtension(const std::string &path);
// The program's warning when `path`'s extension says a text format that the file, whose first
// bytes are `head`, does not start as (the format `guessed`); empty when they agree.
std::string NameAndStartWarning(const std::string &path, int guessed, const std::string &head);
// The format a command-line name stands for (its own name or an alias); 0 for an unknown name.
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
