// The four readers through the load path of the program and qvprog: the input is written to a
// real file, opened with OpenLoadFile and read with ReadOpenFile, with the format, "OffSet
// Address", "Buffer Start Address" and the answers to the readers' questions taken from the
// input's last bytes. Besides what the sanitizers catch: nothing lands below the buffer start
// (no wrap round to the image's bottom) or outside the stored extent the load reports.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>

#include "files/file_transfer.h"
#include "fuzz_support.h"
#include "platform/data_file.h"

namespace {
// A file in memory where the machine has such a folder: on a disk, truncating and closing the
// file each input starts a write-back that costs more than the reading.
std::string FilePath() {
    static const std::string path = [] {
        const char *folder = std::getenv("TMPDIR");
        std::string where = folder && *folder                      ? folder
                            : access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm"
                                                                   : "/tmp";
        return where + "/qv-fuzz-reader-" + std::to_string(getpid()) + ".dat";
    }();
    static const bool removedAtExit = [] {
        return std::atexit([] { std::remove(path.c_str()); }) == 0;
    }();
    (void)removedAtExit;
    return path;
}

// Interesting values more often than a uniform draw would give them.
uint32_t Address(FuzzedDataProvider &in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return 0;
    case 1:
        return in.ConsumeIntegralInRange<uint32_t>(0, ImageLastAddress);
    case 2:
        return in.ConsumeIntegralInRange<uint32_t>(0xFFFFFF00u, 0xFFFFFFFFu);
    default:
        return in.ConsumeIntegral<uint32_t>();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static RecordingUi ui;
    SetUi(&ui);
    UseFuzzImage();
    FuzzedDataProvider in(data, size);
    int format = in.ConsumeIntegralInRange<int>(0, 4); // 0: as the first byte suggests
    FileOffset = Address(in);
    LoadBufferStart = Address(in);
    ui.Reset();
    ui.ScriptAnswers(AnswersFromBits(in.ConsumeIntegral<uint64_t>()));
    std::vector<uint8_t> file = in.ConsumeRemainingBytes<uint8_t>();

    DataFileHandle out = CreateDataFile(FilePath());
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(file.empty() || WriteDataFile(out, file.data(), file.size()));
    CloseDataFile(out);

    ResetStoredExtent();
    DataFileHandle handle = nullptr;
    uint32_t fileSize = 0;
    int guessed = 0;
    if (OpenLoadFile(nullptr, FilePath(), FilePath(), handle, fileSize, guessed)) {
        FUZZ_CHECK(fileSize == file.size());
        LoadReport report;
        ReadOpenFile(nullptr, handle, format != 0 ? format : guessed, report);
    } else {
        FUZZ_CHECK(file.empty());
    }

    // Whatever was left out is part of what the file held, and a file without data stores and
    // leaves out nothing.
    if (LeftOutBytes > 0)
        FUZZ_CHECK(FileDataSpan.any && LeftOutSpan.any && LeftOutSpan.low >= FileDataSpan.low &&
                   LeftOutSpan.high <= FileDataSpan.high);
    if (!FileDataSpan.any)
        FUZZ_CHECK(LeftOutBytes == 0 && !StoredAny);
    if (StoredAny) {
        FUZZ_CHECK(StoredLow <= StoredHigh && StoredHigh <= ImageLastAddress);
        FUZZ_CHECK(StoredLow >= LoadBufferStart);
        // Everything outside the stored extent is still erased; look at its neighbourhood and
        // the image's bottom, where a wrapped address would land.
        for (uint32_t a = 0; a < 0x100 && a < StoredLow; ++a)
            FUZZ_CHECK(ImageBuffer[a] == ErasedByte);
        for (uint32_t a = StoredLow >= 0x100 ? StoredLow - 0x100 : 0; a < StoredLow; ++a)
            FUZZ_CHECK(ImageBuffer[a] == ErasedByte);
        for (uint32_t a = StoredHigh + 1; a <= ImageLastAddress && a <= StoredHigh + 0x100; ++a)
            FUZZ_CHECK(ImageBuffer[a] == ErasedByte);
        std::fill(ImageBuffer + StoredLow, ImageBuffer + StoredHigh + 1, ErasedByte);
    } else {
        for (uint32_t a = 0; a < 0x100; ++a)
            FUZZ_CHECK(ImageBuffer[a] == ErasedByte);
    }
    // What this input recorded goes with it: an input that leaves more allocations than it frees
    // makes libFuzzer look for a leak, a scan of the whole heap with the 8 MiB image.
    ui.Reset();
    return 0;
}
