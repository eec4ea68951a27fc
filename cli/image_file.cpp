// The image loads and saves of qvprog, over the files/ readers and writers.
#include "cli/image_file.h"

#include <cstdio>

#include "buffer/image_buffer.h"
#include "files/file_formats.h"
#include "files/file_transfer.h"
#include "files/left_out.h"
#include "platform/console.h"
#include "platform/data_file.h"
#include "platform/image_memory.h"

// The digits are not padded, so 0 gives "0x0". The cast makes the argument match %llX whichever
// type uint64_t stands for on the platform.
std::string HexText(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

std::string LeftOutText(const std::string &path, const LeftOutFacts &facts) {
    char text[300];
    std::snprintf(text, sizeof text,
                  "%llu bytes of '%s' at file addresses 0x%llX-0x%llX lie outside the image "
                  "0x0-0x7FFFFF (offset 0x%lX, buffer start 0x%lX); ",
                  static_cast<unsigned long long>(facts.leftOutBytes), path.c_str(),
                  static_cast<unsigned long long>(facts.leftOut.low),
                  static_cast<unsigned long long>(facts.leftOut.high),
                  static_cast<unsigned long>(facts.offset),
                  static_cast<unsigned long>(facts.bufferStart));
    std::string advice = FitAdvice(facts, FitTerms::CommandLine);
    // One line: the advice's sentence without its full stop, its first letter lowered.
    if (!advice.empty() && advice.back() == '.')
        advice.pop_back();
    // Only a plain capital letter is lowered; advice that begins with anything else, or is empty,
    // goes in as it is.
    if (!advice.empty() && advice[0] >= 'A' && advice[0] <= 'Z')
        advice[0] = static_cast<char>(advice[0] - 'A' + 'a');
    return text + advice;
}

std::string LoadRefusalText(const std::string &path, uint32_t size) {
    const PathKind kind = KindOfPath(path);
    if (kind == PathKind::Missing)
        return "cannot load '" + path + "': there is no such file";
    if (kind != PathKind::Regular)
        return "cannot load '" + path + "': it is " + PathKindText(kind) + ", not a data file";
    if (size > DataFileSizeLimit)
        return "cannot load '" + path + "': it is larger than 256 MiB, more than any data file " +
               "needs to fill the 8 MiB image";
    return "cannot load '" + path + "' (unreadable or empty)";
}

bool CheckImageRange(uint32_t start, uint32_t end, std::string &error) {
    // The check takes signed addresses, so anything from 0x80000000 up reaches it as a negative
    // number. The message below prints the unsigned values the user gave.
    if (SaveRangeValid(static_cast<int32_t>(start), static_cast<int32_t>(end)))
        return true;
    error = "range " + HexText(start) + "-" + HexText(end) +
            " is not within the image 0x0-0x7FFFFF with its start not above its end";
    return false;
}

bool PrepareImage(std::string &error, ImageErase erase) {
    // The image is one process-wide block: the first call reserves it, and later calls keep the
    // same memory and only erase it again.
    if (ImageBuffer == nullptr)
        ImageBuffer = ReserveImageMemory(ImageSize);
    if (ImageBuffer == nullptr) {
        error = "no memory for the 8 MiB image";
        return false;
    }
    if (erase == ImageErase::AsReached)
        DeferImageErase();
    else
        FillImage(0, ImageLastAddress, ErasedByte);
    return true;
}

namespace {
// The command-line name of a format.
std::string ShortName(int format) {
    const FileFormatEntry *entry = FindFileFormat(format);
    return entry != nullptr ? entry->name : "";
}

// A guessed format that the file's name contradicts is refused: a text file taken for binary
// would be programmed as its characters.
std::string NameAndContentDisagree(const std::string &path, int guessed, const std::string &head) {
    int named = ExtensionTextFormat(path);
    if (named == 0 || named == guessed)
        return {};
    const FileFormatEntry *entry = FindFileFormat(named);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(head.data());
    std::string text = "'" + path + "' is named as " + FormatTitle(named) + " (" +
                       FileExtension(path) + ") but starts with " +
                       FileStartText(bytes, head.size()) + ", not with '" +
                       static_cast<char>(entry->firstByte) + "'; -I " +
                       ShortName(FallbackFileFormat) + " takes it as binary data";
    if (guessed != FallbackFileFormat)
        text += ", -I " + ShortName(guessed) + " as the " + FormatTitle(guessed) + " it looks like";
    return text;
}
} // namespace

bool LoadImageFile(const std::string &path, const ImageLoad &load, LoadedFile &loaded,
                   std::string &error) {
    FileOffset = load.offset;
    LoadBufferStart = load.bufferStart;
    ResetStoredExtent();
    DataFileHandle file = nullptr;
    int guessed = 0;
    loaded.size = 0;
    std::string head;
    if (!OpenLoadFile(nullptr, path, path, file, loaded.size, guessed, &head)) {
        error = LoadRefusalText(path, loaded.size);
        return false;
    }
    if (load.format == 0) {
        error = NameAndContentDisagree(path, guessed, head);
        if (!error.empty()) {
            CloseDataFile(file);
            return false;
        }
    }
    loaded.format = load.format != 0 ? load.format : guessed;
    LoadReport report;
    if (!ReadOpenFile(nullptr, file, loaded.format, report)) {
        std::string where = path;
        if (report.line > 0)
            where += ':' + std::to_string(report.line);
        error = where + ": " + report.problem + " (read as " + FormatTitle(loaded.format) + ")";
        return false;
    }
    LeftOutFacts facts = CurrentLeftOut(loaded.format, load.offset, load.bufferStart);
    if (facts.leftOutBytes > 0) {
        std::string what = LeftOutText(path, facts);
        if (!facts.storedAny) {
            error = "no byte of '" + path + "' lies in the image: " + what;
            return false;
        }
        if (!load.crop) {
            error = what + "; --crop loads only what fits";
            return false;
        }
        if (!load.quiet)
            PrintText(stderr, "qvprog: warning: %s; left out (--crop)\n", what.c_str());
    }
    loaded.storedAny = StoredAny;
    loaded.low = StoredLow;
    loaded.high = StoredHigh;
    return true;
}

bool SaveImageRange(const std::string &path, int format, uint32_t start, uint32_t end,
                    uint32_t offset, std::string &error) {
    // Settled before the checks, because what a save can reach depends on the format.
    if (format == 0)
        format = FormatFromExtension(path);
    if (!CheckImageRange(start, end, error))
        return false;
    // Besides what the program's SAVEFILE refuses, a Tektronix range that repeats addresses is
    // refused here: a script wants every byte back where it was.
    SaveReachCheck reach = CheckSaveReach(format, start, end, offset);
    // Refused before SaveDataFile is called, so a file already at `path` is not touched.
    if (reach.reach != SaveReach::Fits) {
        error = reach.problem + "; nothing written";
        return false;
    }
    // SaveDataFile reads the range and offset from these variables. FileOffset is shared with
    // LoadImageFile, so each load or save sets it anew and must not rely on the value left by the
    // last one.
    FileOffset = offset;
    SaveBufferStart = start;
    SaveBufferEnd = end;
    if (!SaveDataFile(nullptr, path, format)) {
        error = "cannot write '" + path + "'; an earlier file of that name is unchanged";
        return false;
    }
    return true;
}
