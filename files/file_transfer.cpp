// The load and save core shared by the program's flow and the command-line tool.
#include "files/file_transfer.h"

#include <bit>
#include <cstdio>

#include "files/byte_stream.h"
#include "files/file_formats.h"
#include "files/file_messages.h"

namespace {
// Splices the path in by hand instead of using it as a printf argument, so no fixed buffer limits
// its length. Just the first "%s" is replaced, and a text without one comes back unchanged.
std::string WithPath(const char *format, const std::string &path) {
    std::string text = format;
    std::size_t at = text.find("%s");
    if (at == std::string::npos)
        return text;
    return text.substr(0, at) + path + text.substr(at + 2);
}
} // namespace

void ShowFileWarning(WindowRef owner, const char *text) {
    Ui().ShowMessageBox(owner, text, AppCaption, MbOk | MbIconWarning);
}

bool AskFileQuestion(WindowRef owner, const char *text) {
    return Ui().ShowMessageBox(owner, text, AppCaption, MbYesNo | MbIconWarning) == IdYes;
}

SaveReachCheck CheckSaveReach(int format, uint32_t start, uint32_t end, uint32_t offset) {
    const FileFormatEntry *entry = FindFileFormat(format);
    if (entry == nullptr)
        return {};
    const FormatReach &reach = entry->reach;
    // In 64 bits: an offset near the top of the 32-bit range must not wrap round to addresses
    // that look small.
    uint64_t last = uint64_t{end} + offset;
    char text[200];
    if (reach.kind == FormatReach::EndsAt && last > reach.last) {
        std::snprintf(text, sizeof text,
                      "%s files of this program reach file address 0x%llX; the range ends at "
                      "0x%llX",
                      entry->title, static_cast<unsigned long long>(reach.last),
                      static_cast<unsigned long long>(last));
        return {SaveReach::Cut, text};
    }
    // The offset does not move such addresses: the range repeats them when it crosses a
    // multiple of their reach.
    if (reach.kind == FormatReach::Repeats &&
        (start & reach.last) + uint64_t{end - start} > reach.last) {
        std::snprintf(text, sizeof text,
                      "%s addresses have %d bits; the range 0x%lX-0x%lX would repeat "
                      "addresses",
                      entry->title, static_cast<int>(std::bit_width(reach.last)),
                      static_cast<unsigned long>(start), static_cast<unsigned long>(end));
        return {SaveReach::RepeatsAddresses, text};
    }
    return {};
}

int OpenLoadFile(WindowRef owner, const std::string &path, const std::string &shownPath,
                 DataFileHandle &file, uint32_t &size, int &guessedFormat, std::string *head) {
    file = OpenDataFileForRead(path);
    if (file == nullptr) {
        ShowFileWarning(owner, MsgCantReadFile);
        return 0;
    }
    bool known = false;
    size = DataFileSize(file, known);
    if (!known) {
        CloseDataFile(file);
        file = nullptr;
        return 0;
    }
    if (size == 0 || size > DataFileSizeLimit) {
        ShowFileWarning(owner,
                        WithPath(size == 0 ? MsgFileIsEmpty : MsgFileTooLarge, shownPath).c_str());
        CloseDataFile(file);
        file = nullptr;
        return 0;
    }
    uint8_t first[256];
    long got = ReadDataFile(file, first, sizeof first);
    if (got < 1 || !RewindDataFile(file)) {
        ShowFileWarning(owner, MsgCantReadFile);
        CloseDataFile(file);
        file = nullptr;
        return 0;
    }
    guessedFormat = GuessFileStart(first, static_cast<std::size_t>(got));
    if (head != nullptr)
        head->assign(reinterpret_cast<const char *>(first), static_cast<std::size_t>(got));
    return 1;
}

int ReadOpenFile(WindowRef owner, DataFileHandle file, int format, LoadReport &report) {
    int result;
    {
        ByteSource source(file);
        bool sized = false;
        const uint32_t size = DataFileSize(file, sized);
        if (sized)
            source.ReportProgressOf(size);
        result = RunReader(format, owner, source, report);
    }
    CloseDataFile(file);
    return result;
}

int LoadDataFile(WindowRef owner, const std::string &path, int format, LoadReport &report) {
    DataFileHandle file = nullptr;
    uint32_t size = 0;
    int guessed = 0;
    if (!OpenLoadFile(owner, path, path, file, size, guessed)) {
        ReportProblem(report, 0, "the file could not be opened or is empty");
        return 0;
    }
    return ReadOpenFile(owner, file, format != 0 ? format : guessed, report);
}

bool LoadLeavesUnsavedChanges(int format, const LoadReport &report, uint32_t offset,
                              uint32_t bufferStart) {
    // An early end is tested first, since a partly read file counts as unsaved whatever the
    // addresses were.
    if (!report.complete)
        return true;
    const FileFormatEntry *entry = FindFileFormat(format);
    // Intel HEX loaded with offset 0x8000 and buffer start 0x8000 keeps its addresses, so nothing
    // is unsaved; with buffer start 0 its bytes have moved down. A format without a table entry
    // falls to the last rule.
    if (entry != nullptr && entry->usesOffset)
        return bufferStart != offset;
    return bufferStart != 0;
}

int BeginSave(WindowRef owner, const std::string &path, PendingSave &save) {
    save.path = path;
    save.temporaryPath.clear();
    save.file = nullptr;
    if (ExistingFileWritable(path))
        save.file = CreateFileBeside(path, save.temporaryPath);
    if (save.file == nullptr) {
        ShowFileWarning(owner, MsgCantWriteFile);
        return 0;
    }
    return 1;
}

int CompleteSave(WindowRef owner, PendingSave &save, int format) {
    int written;
    {
        ByteSink sink(save.file);
        if (SaveBufferStart <= SaveBufferEnd) {
            PrepareImageRead(SaveBufferStart, SaveBufferEnd);
            // The writers move BufferCursor over the range as they go.
            sink.ReportProgressOf(uint64_t{SaveBufferEnd} - SaveBufferStart + 1, [] {
                return BufferCursor > SaveBufferStart ? uint64_t{BufferCursor} - SaveBufferStart
                                                      : uint64_t{0};
            });
        }
        written = RunWriter(format, owner, sink);
        written = sink.Flush() && written;
    }
    bool closed = CloseDataFile(save.file);
    save.file = nullptr;
    if (written && closed && ReplaceDataFile(save.temporaryPath, save.path))
        return 1;
    RemoveDataFile(save.temporaryPath);
    ShowFileWarning(owner, MsgCantWriteFile);
    return 0;
}

int SaveDataFile(WindowRef owner, const std::string &path, int format) {
    PendingSave save;
    if (!BeginSave(owner, path, save))
        return 0;
    return CompleteSave(owner, save, format);
}
