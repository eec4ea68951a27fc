// The edit commands' field checks and their work on the image.
#include "buffer/edit_commands.h"

#include <cstring>

#include "buffer/image_buffer.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/model_traits.h"

namespace {
constexpr int32_t LastAddress = static_cast<int32_t>(ImageLastAddress);

// One field read as every dialog reads it: at most 126 characters, digits kept, read as hex.
struct Field {
    bool digits = false;
    int32_t value = 0;
};

Field ReadField(const std::string &text) {
    char buffer[128];
    std::size_t length = text.size() < 126 ? text.size() : 126;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    Field field;
    field.value = ParseHexField(buffer, static_cast<int>(length));
    field.digits = buffer[0] != '\0';
    return field;
}

bool InImage(const Field &f) {
    return f.digits && f.value >= 0 && f.value <= LastAddress;
}

// The checks SEARCH, FILL and REVERSE share: two addresses inside the image, start below end.
bool CheckRange(const Field &start, const Field &end, EditRange &result) {
    if (!InImage(start) || !InImage(end) || start.value >= end.value)
        return false;
    result.start = static_cast<uint32_t>(start.value);
    result.end = static_cast<uint32_t>(end.value);
    return true;
}

bool CheckRangeAndValue(const std::string &start, const std::string &end, const std::string &value,
                        EditRange &result) {
    Field v = ReadField(value);
    // Unsigned, so that an eight-digit value read as negative fails too.
    if (!v.digits || static_cast<uint32_t>(v.value) > 0xFF)
        return false;
    if (!CheckRange(ReadField(start), ReadField(end), result))
        return false;
    result.value = static_cast<uint8_t>(v.value);
    return true;
}
} // namespace

bool CheckAddressFields(const std::string &address, uint32_t &result) {
    if (address.empty())
        return false;
    Field f = ReadField(address);
    if (f.value < 0 || f.value > LastAddress)
        return false;
    result = static_cast<uint32_t>(f.value);
    return true;
}

bool CheckSearchFields(const std::string &start, const std::string &end, const std::string &value,
                       EditRange &result) {
    return CheckRangeAndValue(start, end, value, result);
}

bool CheckFillFields(const std::string &start, const std::string &end, const std::string &value,
                     EditRange &result) {
    return CheckRangeAndValue(start, end, value, result);
}

bool CheckReverseFields(const std::string &start, const std::string &end, EditRange &result) {
    return CheckRange(ReadField(start), ReadField(end), result);
}

bool CheckChecksumFields(const std::string &start, const std::string &end, EditRange &result) {
    const Field first = ReadField(start), last = ReadField(end);
    // One byte is a range too here, unlike in the edit dialogs.
    if (!InImage(first) || !InImage(last) || first.value > last.value)
        return false;
    result.start = static_cast<uint32_t>(first.value);
    result.end = static_cast<uint32_t>(last.value);
    return true;
}

bool CheckMoveCopyFields(const std::string &start, const std::string &end,
                         const std::string &destination, EditRange &result) {
    Field d = ReadField(destination);
    if (!InImage(d) || !CheckRange(ReadField(start), ReadField(end), result))
        return false;
    // A destination range running past the image's end would write beyond it.
    uint32_t length = result.end - result.start;
    if (static_cast<uint32_t>(d.value) > ImageLastAddress - length)
        return false;
    result.destination = static_cast<uint32_t>(d.value);
    return true;
}

bool SearchImage(uint32_t start, uint32_t end, uint8_t value, uint32_t &found) {
    for (uint32_t a = start;; ++a) {
        if (ImageBuffer[a] == value) {
            found = a;
            return true;
        }
        if (a == end)
            return false;
    }
}

void ReverseImage(uint32_t start, uint32_t end) {
    ImageChanged = 1;
    for (uint32_t a = start;; ++a) {
        ImageBuffer[a] = static_cast<uint8_t>(~ImageBuffer[a]);
        if (a == end)
            return;
    }
}

void CopyImageRange(uint32_t start, uint32_t end, uint32_t destination, bool move) {
    ImageChanged = 1;
    const uint32_t destinationEnd = destination + (end - start);
    auto copyOne = [&](uint32_t i) {
        ImageBuffer[destination + (i - start)] = ImageBuffer[i];
        if (move && (i < destination || i > destinationEnd))
            ImageBuffer[i] = ErasedByte;
    };
    // Going against the direction of the shift reads every source byte before it is overwritten.
    if (start < destination) {
        for (uint32_t i = end;; --i) {
            copyOne(i);
            if (i == start)
                break;
        }
    } else {
        for (uint32_t i = start;; ++i) {
            copyOne(i);
            if (i == end)
                break;
        }
    }
}

ProgrammerClear ClearImageAndProgrammer(WindowRef owner, long replyWaitMs) {
    FillImage(0, ImageLastAddress, ErasedByte);
    // Without a confirmed link there is no programmer whose buffer could be cleared; the next
    // write downloads the image anyway, since the fill has set ImageChanged.
    if (!LinkConfirmed || TraitsOf(ProgrammerModel).recordStream)
        return ProgrammerClear::NotSent;
    Ui().SetProgressText(ClearProgrammerText);
    if (LinkSendText(owner, "CL\r\n") && LinkReadReplyWithin(owner, replyWaitMs).Complete())
        return ProgrammerClear::Answered;
    MarkLinkInDoubt();
    return ProgrammerClear::NoAnswer;
}
