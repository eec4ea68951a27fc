// The image loads and saves of qvprog, over the files/ readers and writers.
#include "cli/image_file.h"

#include <cstdio>

#include "buffer/image_buffer.h"
#include "files/file_formats.h"
#include "files/file_transfer.h"
#include "platform/image_memory.h"

std::string HexText(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

bool PrepareImage(std::string &error, ImageErase erase) {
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

bool LoadImageFile(const std::string &path, const ImageLoad &load, LoadedFile &loaded,
                   std::string &error) {
    FileOffset = load.offset;
    LoadBufferStart = load.bufferStart;
    ResetStoredExtent();
    DataFileHandle file = nullptr;
    int guessed = 0;
    if (!OpenLoadFile(nullptr, path, path, file, loaded.size, guessed)) {
        error = "cannot load '" + path + "' (missing, unreadable or empty)";
        return false;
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
    if (report.ignoredLinearAddress && !load.quiet)
        std::fprintf(stderr,
                     "qvprog: warning: %s has extended linear address records (type 04), which "
                     "are passed over as the program does: data above 64 KiB may overlap. "
                     "Write it with segment records (srec_cat: -address-length=3).\n",
                     path.c_str());
    loaded.storedAny = StoredAny;
    loaded.low = StoredLow;
    loaded.high = StoredHigh;
    return true;
}

bool SaveImageRange(const std::string &path, int format, uint32_t start, uint32_t end,
                    uint32_t offset, std::string &error) {
    if (format == 0)
        format = FormatFromExtension(path);
    if (!SaveRangeValid(static_cast<int32_t>(start), static_cast<int32_t>(end))) {
        error = "range " + HexText(start) + "-" + HexText(end) +
                " is not within the image 0x0-0x7FFFFF with its start not above its end";
        return false;
    }
    // Besides what the program's SAVEFILE refuses, a Tektronix range that repeats addresses is
    // refused here: a script wants every byte back where it was.
    SaveReachCheck reach = CheckSaveReach(format, start, end, offset);
    if (reach.reach != SaveReach::Fits) {
        error = reach.problem + "; nothing written";
        return false;
    }
    FileOffset = offset;
    SaveBufferStart = start;
    SaveBufferEnd = end;
    if (!SaveDataFile(nullptr, path, format)) {
        error = "cannot write '" + path + "'; an earlier file of that name is unchanged";
        return false;
    }
    return true;
}
