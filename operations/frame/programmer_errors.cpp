// Decoding the programmers' error reports.
#include "operations/frame/programmer_errors.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "link/hex_text.h"
#include "link/line_exchange.h"
#include "link/reply_form.h"
#include "operations/frame/operation.h"

namespace {
// Turns two kinds of programmer error report into box text and, on request, into an address and
// data for the operation's record. A status reply is looked up by its code in a table of formats,
// while a stream error line is read at fixed columns. Both are first copied into a zero-filled
// buffer, so a short line reads as NULs. The Show functions put the text in a warning box and show
// nothing when it is empty.
struct CodeText {
    uint8_t code;
    const char *text;
};
// Codes 0x10 to 0x12 take their fields as %s; the others are shown as they are.
const CodeText ErrorTexts[] = {
    {0x10, "Blank Error\nADDRESS=%s\nBUFFER-DATA=%s\n"},
    {0x11, "Write Error\nADDRESS=%s\nBUFFER-DATA=%s\nDEVICE-DATA=%s"},
    {0x12, "Verify Error\nADDRESS=%s\nBUFFER-DATA=%s\nDEVICE-DATA=%s"},
    {0x13, "Do Not Access Buffer"},
    {0x14, "You Do Not Select Device"},
    {0x15, "This Device can't be Erased Electrically"},
    {0x16, "It Failed in the Electric Erase"},
    {0x20, "Parameter Error(SYSTEM)"},
    {0x21, "This Deivce is No Support(SYSTEM)"},
    {0x22, "Command Error(SYSTEM)"},
    {0x30, "Sum Check ErrorSYSTEM)"},
    {0x32, "Communication Time Out(SYSTEM)"},
    {0x33, "Reference data aren't found"},
    {0x34, "You Selected Cancel"},
};

// A line with everything after its end cleared, so fixed positions never read past it.
struct Padded {
    char text[128] = {};
    // Copies at most 127 characters, so the last zero byte still ends the text.
    explicit Padded(const char *line) { std::strncpy(text, line, sizeof text - 1); }
};
} // namespace

std::string ProgrammerErrorText(const char *reply, ProgrammerErrorFields *fields) {
    const std::string_view line(reply);
    const int code = ReplyStatus(reply);
    // A success status reaching here came in another form than its command's success: damaged.
    if (fields)
        fields->garbled = code < 0 || code == 0 || code == 1;
    const char *format = nullptr;
    for (const CodeText &entry : ErrorTexts)
        if (code >= 0 && entry.code == code)
            format = entry.text;
    if (!format)
        return "";
    if (code < 0x10 || code > 0x12)
        return format;
    // The address and the data are what the user acts on (and what the record keeps): a report
    // whose fields are not exactly the address and the data, in digits, was damaged on its way,
    // and is no report of the chip.
    std::vector<std::string> parts;
    const std::size_t expected = code == 0x10 ? 2 : 3;
    bool wellFormed =
        ReplyFields(line, parts) && parts.size() == expected && IsHexField(parts[0], 5, 6);
    for (std::size_t i = 1; wellFormed && i < parts.size(); ++i)
        wellFormed = IsHexField(parts[i], 2, 2) || IsHexField(parts[i], 4, 4);
    if (!wellFormed) {
        if (fields)
            fields->garbled = true;
        return "";
    }
    const std::string &address = parts[0];
    const std::string &buffer = parts[1];
    const std::string device = code == 0x10 ? std::string() : parts[2];
    if (fields) {
        fields->hasAddress = true;
        fields->address = HexToIntTrim(address.c_str(), 6);
        fields->data = HexToIntTrim((code == 0x10 ? buffer : device).c_str(), 4);
    }
    char text[160];
    std::snprintf(text, sizeof text, format, address.c_str(), buffer.c_str(), device.c_str());
    return text;
}

int ShowProgrammerError(WindowRef owner, const char *reply) {
    std::string text = ProgrammerErrorText(reply);
    if (text.empty())
        return 0;
    OperationBox(owner, text, MbOk | MbIconWarning);
    return 1;
}

std::string StreamErrorText(const char *rest, ProgrammerErrorFields *fields) {
    Padded line(rest);
    if (line.text[2] != 'N' || line.text[3] != 'G')
        return "";
    // Returns before `fields` is filled, as this report yields no address.
    if (line.text[6] == 'H')
        return "HEX Sum Error";
    // For "C NG  01F00 55 FF" the address is at columns 6 to 10, the data at 12 and the device
    // byte at 15, giving Address:00001F00, Data 55, Device FF.
    const uint32_t address = HexToIntTrim(line.text + 6, 5);
    const uint8_t data = HexToByte(line.text + 12, 2);
    const uint8_t device = HexToByte(line.text + 15, 2);
    if (fields) {
        fields->hasAddress = true;
        fields->address = address;
        // The record keeps what the chip held, not the expected byte, which appears only in the
        // text.
        fields->data = device;
    }
    const char *format = line.text[0] == 'C'
                             ? "A Comparative Error. \nAddress:%08X\nData  :\t%02X\nDevice:\t%02X"
                             : "Write Error\nAddress:%08X\nData  :\t%02X\nDevice:\t%02X";
    char text[120];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(address), data, device);
    return text;
}

int ReadStreamErrorRest(WindowRef owner, char *rest, std::size_t size) {
    return LinkReadLine(owner, rest, size);
}

void ShowStreamError(WindowRef owner) {
    char rest[112] = {};
    if (!ReadStreamErrorRest(owner, rest, sizeof rest))
        return;
    std::string text = StreamErrorText(rest);
    // A line without NG has been read off the link all the same; only its box is left out.
    if (!text.empty())
        OperationBox(owner, text, MbOk | MbIconWarning);
}

bool IsCommandErrorCode(int code) {
    return code == 0x20 || code == 0x22 || code == 0x30 || code == 0x32;
}
