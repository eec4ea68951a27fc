// The checksum dialog's range and fields.
#include <gtest/gtest.h>

#include <vector>

#include "buffer/checksum_dialog.h"
#include "buffer/edit_commands.h"
#include "buffer/image_buffer.h"
#include "devices/checksum_range.h"
#include "devices/device_selection.h"
#include "link/link_state.h"

// Checks how typed hex addresses become a checksum range, how the programmer globals supply a
// default range, and how the checksums of part of the image are shown as text. Field text goes
// through CheckChecksumFields into an EditRange, and one byte is enough for a range.
// DefaultChecksumRange is handed just its two results to fill, so the selection, model and
// operation range must be set before the call. The last test lends ImageBuffer a local image for
// ChecksumFields to read.
TEST(ChecksumDialog, FieldsTakeOneByteAndRefuseWhatTheEditDialogsRefuse) {
    struct Case {
        const char *start, *end;
        bool ok;
        uint32_t first, last;
    } cases[] = {
        {"0", "7FFF", true, 0, 0x7FFF},  {"7FFFFF", "7FFFFF", true, 0x7FFFFF, 0x7FFFFF},
        {"10", "10", true, 0x10, 0x10},  {" 1 0 ", "2f", true, 0x10, 0x2F},
        {"20", "1F", false, 0, 0},       {"", "10", false, 0, 0},
        {"0", "800000", false, 0, 0},    {"xyz", "10", false, 0, 0},
        {"FFFFFFFF", "10", false, 0, 0},
    };
    for (const Case &c : cases) {
        EditRange r;
        EXPECT_EQ(c.ok, CheckChecksumFields(c.start, c.end, r)) << c.start << " " << c.end;
        if (c.ok) {
            EXPECT_EQ(c.first, r.start);
            EXPECT_EQ(c.last, r.end);
        }
    }
}

// Word devices count two image bytes per address except on model 11, and mode 1 also spans twice
// the device length: 0 to FF at 0x1000 ends at 0x11FF. In the last row 0x200000 words are 0x400000
// bytes, which from 0x400001 would end at 0x800000, so the whole image is expected instead.
TEST(ChecksumDialog, DefaultRangeFollowsTheOperationRange) {
    struct Case {
        const char *name;
        int selected, model, word;
        uint32_t deviceStart, deviceEnd, bufferStart;
        int mode;
        uint32_t first, last;
    } cases[] = {
        {"no device", 0, 33, 0, 0, 0x7FFF, 0, 0, 0, 0x7FFFFF},
        {"byte device", 1, 33, 0, 0, 0x7FFF, 0, 0, 0, 0x7FFF},
        {"moved in the image", 1, 22, 0, 0x100, 0x1FF, 0x4000, 0, 0x4000, 0x40FF},
        {"odd bytes", 1, 33, 0, 0, 0xFF, 0x1000, 1, 0x1000, 0x11FF},
        {"word device", 1, 33, 1, 0, 0x3FFFF, 0, 0, 0, 0x7FFFF},
        {"word device on a Quorvel-11", 1, 11, 1, 0, 0xFFFF, 0, 0, 0, 0xFFFF},
        {"past the image", 1, 33, 1, 0, 0x1FFFFF, 0x400001, 0, 0, 0x7FFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceSelection = DeviceSelectionState{};
        DeviceSelection.Selected = c.selected;
        DeviceSelection.WordDevice = c.word;
        ProgrammerModel = c.model;
        OperationRange = OperationRangeState{};
        OperationRange.DeviceStart = c.deviceStart;
        OperationRange.DeviceEnd = c.deviceEnd;
        OperationRange.BufferStart = c.bufferStart;
        OperationRange.RangeMode = c.mode;
        // Both start at 1, a value no row expects, so a call that leaves them untouched fails.
        uint32_t first = 1, last = 1;
        DefaultChecksumRange(first, last);
        EXPECT_EQ(c.first, first);
        EXPECT_EQ(c.last, last);
    }
    DeviceSelection = DeviceSelectionState{};
}

TEST(ChecksumDialog, ValuesOfTheImage) {
    std::vector<uint8_t> image(ImageSize, ErasedByte);
    ImageBuffer = image.data();
    const std::string digits = "123456789";
    // Nine digits from 0x7FFFF7 end exactly on 0x7FFFFF. Their codes 0x31 to 0x39 add up to 477,
    // the 01DD expected below.
    std::copy(digits.begin(), digits.end(), image.begin() + 0x7FFFF7);
    const ChecksumFieldTexts texts = ChecksumFields(0x7FFFF7, ImageLastAddress);
    EXPECT_EQ("01DD", texts.sum16);
    EXPECT_EQ("cbf43926", texts.crc32);
    EXPECT_EQ("15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225", texts.sha256);
    EXPECT_EQ("7FFFF7", ChecksumAddressText(0x7FFFF7));
    EXPECT_EQ("000010", ChecksumAddressText(0x10));
    ImageBuffer = nullptr;
}
