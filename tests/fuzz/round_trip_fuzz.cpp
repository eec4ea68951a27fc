// Save, then load, in each format: a random image range with random bytes and offset is written by
// the format's writer and read back by its reader into an erased image. Within what the format can
// address (the ranges SAVEFILE and qvprog accept) every byte must come back to its address, the
// load must end properly without a message, and nothing else may change.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

#include "files/file_formats.h"
#include "files/file_transfer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static RecordingUi ui;
    SetUi(&ui);
    UseFuzzImage();
    FuzzedDataProvider in(data, size);
    const FileFormatEntry *entry =
        &FileFormats[in.ConsumeIntegralInRange<int>(0, FileFormatCount - 1)];
    int format = entry->id;
    bool high = in.ConsumeBool();
    uint32_t start =
        high ? in.ConsumeIntegralInRange<uint32_t>(ImageLastAddress - 0x2000, ImageLastAddress)
             : in.ConsumeIntegralInRange<uint32_t>(0, ImageLastAddress);
    uint32_t length =
        in.ConsumeIntegralInRange<uint32_t>(1, std::min<uint32_t>(0x3000, ImageSize - start));
    uint32_t end = start + length - 1;
    uint32_t offset = 0;
    if (entry->usesOffset) {
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
            break;
        case 1:
            offset = in.ConsumeIntegralInRange<uint32_t>(0, 0x1000000);
            break;
        default:
            offset = in.ConsumeIntegral<uint32_t>();
        }
    }
    std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
    if (bytes.empty())
        bytes.push_back(0x5A);
    // Only the ranges the program saves: the others are refused before a file is made.
    if (CheckSaveReach(format, start, end, offset).reach != SaveReach::Fits)
        return 0;

    for (uint32_t a = start; a <= end; ++a)
        ImageBuffer[a] = bytes[(a - start) % bytes.size()];
    FileOffset = offset;
    SaveBufferStart = start;
    SaveBufferEnd = end;
    ui.Clear();
    std::string file;
    {
        ByteSink sink(file);
        FUZZ_CHECK(RunWriter(format, nullptr, sink) == 1);
        FUZZ_CHECK(sink.Flush());
    }
    std::fill(ImageBuffer + start, ImageBuffer + end + 1, ErasedByte);

    // Back to the same addresses: the offset for the formats that use it, else the buffer start
    // (addresses that repeat, as Tektronix hex's past 64 KiB, hold the address modulo their
    // reach).
    const FormatReach &reach = entry->reach;
    FileOffset = entry->usesOffset ? offset : 0;
    LoadBufferStart = entry->usesOffset ? 0
                      : reach.kind == FormatReach::Repeats
                          ? start & ~static_cast<uint32_t>(reach.last)
                          : start;
    ResetStoredExtent();
    LoadReport report;
    ByteSource source(file);
    FUZZ_CHECK(RunReader(format, nullptr, source, report) == 1);
    FUZZ_CHECK(report.complete == 1);
    FUZZ_CHECK(ui.Count(UiCall::Box) == 0);
    FUZZ_CHECK(StoredAny && StoredLow == start && StoredHigh == end);
    FUZZ_CHECK(LeftOutBytes == 0);
    for (uint32_t a = start; a <= end; ++a)
        FUZZ_CHECK(ImageBuffer[a] == bytes[(a - start) % bytes.size()]);
    std::fill(ImageBuffer + start, ImageBuffer + end + 1, ErasedByte);
    return 0;
}
