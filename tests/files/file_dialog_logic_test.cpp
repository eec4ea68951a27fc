// The LOADFILE and SAVEFILE fields: what they show and what their OK buttons accept and set.
#include "file_test_support.h"

#include <cstring>

#include "files/file_dialog_ids.h"
#include "files/file_dialog_logic.h"

namespace {
class DialogFields : public FileTest {};

TEST_F(DialogFields, Texts) {
    EXPECT_EQ(FileLengthText(31), "31 Bytes");
    EXPECT_EQ(AddressFieldText(0), "00000000");
    EXPECT_EQ(AddressFieldText(0x7FFFFF), "007FFFFF");
    EXPECT_EQ(FolderOfPath("C:\\data\\rom.hex"), "C:\\data\\");
    EXPECT_EQ(FolderOfPath("rom.hex"), "");
}

TEST_F(DialogFields, FormatRadioButtons) {
    EXPECT_EQ(FormatButton(FormatIntelHex), IDC_FILE_FORMAT_INTEL);
    EXPECT_EQ(FormatButton(FormatMotorolaS), IDC_FILE_FORMAT_MOTOROLA);
    EXPECT_EQ(FormatButton(FormatTektronix), IDC_FILE_FORMAT_TEKTRONIX);
    EXPECT_EQ(FormatButton(FormatBinary), IDC_FILE_FORMAT_BINARY);
    EXPECT_EQ(FormatFromButtons([](int) { return false; }, 2), 2);
    // The first checked button in the dialog's order wins.
    EXPECT_EQ(FormatFromButtons([](int b) { return b >= IDC_FILE_FORMAT_TEKTRONIX; }, 1),
              FormatTektronix);
    EXPECT_EQ(FormatFromButtons([](int b) { return b == IDC_FILE_FORMAT_BINARY; }, 1),
              FormatBinary);
}

TEST_F(DialogFields, LoadAcceptsAnythingAndSetsImageChanged) {
    ImageChanged = 0;
    char offset[128] = "0x8000";
    char start[128] = "";
    AcceptLoadFields(FormatMotorolaS, offset, start);
    EXPECT_EQ(FileFormat, FormatMotorolaS);
    EXPECT_EQ(ImageChanged, 1);
    EXPECT_EQ(FileOffset, 0x8000u);
    EXPECT_EQ(LoadBufferStart, 0u);
}

TEST_F(DialogFields, SaveChecksTheRange) {
    struct Case {
        const char *offset, *start, *end;
        int accepted;
    };
    const Case cases[] = {
        {"00000000", "00000000", "00000000", 1}, // one byte
        {"10000", "100", "7FFFFF", 1},
        {"", "0", "FF", 1},         // an empty offset counts as 0
        {"0", "", "FF", 0},         // no start digits
        {"0", "10", "xyz", 0},      // no end digits
        {"0", "200", "100", 0},     // reversed
        {"0", "0", "800000", 0},    // beyond the image
        {"0", "80000000", "10", 0}, // negative
    };
    for (const Case &c : cases) {
        SetUp();
        SaveBufferStart = 0x55;
        char offset[128], start[128], end[128];
        std::strcpy(offset, c.offset);
        std::strcpy(start, c.start);
        std::strcpy(end, c.end);
        std::string refusal;
        EXPECT_EQ(AcceptSaveFields(FormatTektronix, offset, start, end, refusal), c.accepted)
            << c.start << ".." << c.end;
        EXPECT_EQ(refusal, "") << "the range's own faults are message 901's";
        if (!c.accepted) {
            EXPECT_EQ(SaveBufferStart, 0x55u);
            EXPECT_EQ(FileFormat, NoFileFormat);
        }
    }
    char offset[128] = "10000", start[128] = "100", end[128] = "1FF";
    std::string refusal;
    ASSERT_EQ(AcceptSaveFields(FormatIntelHex, offset, start, end, refusal), 1);
    EXPECT_EQ(FileOffset, 0x10000u);
    EXPECT_EQ(SaveBufferStart, 0x100u);
    EXPECT_EQ(SaveBufferEnd, 0x1FFu);
    EXPECT_EQ(FileFormat, FormatIntelHex);
}

// A range past the last file address the format's writer produces would be saved only in part;
// it is refused with the reason, and nothing of the transfer settings changes.
TEST_F(DialogFields, SaveRefusesARangeTheFormatCannotAddress) {
    struct Case {
        int format;
        const char *offset, *start, *end;
        const char *reason; // nullptr: accepted
    } cases[] = {
        // Past 1 MiB Intel HEX takes linear address records; only 32 bits end it.
        {FormatIntelHex, "0", "FFF00", "1000FF", nullptr},
        {FormatIntelHex, "0", "0", "FFFFF", nullptr},
        {FormatIntelHex, "FF800000", "0", "7FFFFF", nullptr},
        {FormatIntelHex, "FFFFFFFF", "0", "1",
         "reach file address 0xFFFFFFFF; the range ends at "
         "0x100000000"},
        {FormatMotorolaS, "800080", "7FFF00", "7FFFFF",
         "reach file address 0xFFFFFF; the range "
         "ends at 0x100007F"},
        {FormatMotorolaS, "800000", "0", "7FFFFF", nullptr},
        {FormatTektronix, "0", "FFF0", "1000F", nullptr}, // repeats its 16-bit addresses
        {FormatBinary, "FFFFFFFF", "0", "7FFFFF", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + ".." + c.end + " + " + c.offset);
        SetUp();
        char offset[128], start[128], end[128];
        std::strcpy(offset, c.offset);
        std::strcpy(start, c.start);
        std::strcpy(end, c.end);
        std::string refusal;
        EXPECT_EQ(AcceptSaveFields(c.format, offset, start, end, refusal), c.reason ? 0 : 1);
        if (c.reason) {
            EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
            EXPECT_NE(refusal.find("Nothing is saved"), std::string::npos) << refusal;
            EXPECT_EQ(FileFormat, NoFileFormat);
            EXPECT_EQ(SaveBufferEnd, 0u);
        } else {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(FileFormat, c.format);
        }
    }
}
} // namespace
