// Command texts and reply fields of the device set-up exchange; no port, no state.
#include "devices/setup_replies.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/hex_text.h"
#include "link/reply_form.h"

namespace {
// Maker, device and type texts are cut to their holders (31, 31 and 2 characters).
constexpr std::size_t NameLimit = 31;
constexpr std::size_t TypeLimit = 2;

// The line without its CR LF (or up to the end when it has none).
std::string LineBody(const char *reply) {
    std::size_t n = std::strcspn(reply, "\r\n");
    return std::string(reply, n);
}

// Reads the address field that follows the first colon, at most five characters.
std::optional<uint32_t> AddressAfterColon(const std::string &body, char stop) {
    std::size_t colon = body.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    std::string field = body.substr(colon + 1);
    std::size_t end = field.find(stop);
    if (end != std::string::npos)
        field.resize(end);
    if (field.size() > 5)
        field.resize(5);
    if (field.empty())
        return std::nullopt;
    return HexToIntTrim(field.c_str(), static_cast<unsigned>(field.size()));
}

bool IsNoneField(const std::string &field) {
    return field.empty() || field == "-";
}
} // namespace

std::string DeviceSetupCommand(uint8_t code, const std::string &maker, const std::string &device) {
    return "TS" + std::string(ByteToHex(code)) + "," + maker + "," + device + "\r\n";
}

std::string Quorvel11SetupCommand(uint8_t code) {
    return "RT" + std::string(ByteToHex(code)) + "\r\n";
}

std::string ByteOrderCommand(uint8_t wordByteOrder) {
    return "TW" + std::to_string(wordByteOrder) + "\r\n";
}

SetupAnswer ParseDeviceSetupReply(const char *reply) {
    SetupAnswer answer;
    // A line without a status (-1) is no more an acceptance than a refusal is.
    const int status = ReplyStatus(reply);
    answer.garbled = status < 0;
    if (status != 0)
        return answer;
    std::vector<std::string> fields;
    ReplyFields(reply, fields);
    if (!fields.empty() && !fields[0].empty() &&
        (fields.size() != 1 || !IsHexField(fields[0], 5, 5))) {
        // The device's end comes from this field, always five digits; a damaged one (a digit
        // lost or doubled: 07FF for 07FFF) must not set the range, or every later command would
        // work on a part of the chip.
        answer.garbled = true;
        return answer;
    }
    answer.accepted = 1;
    answer.lastAddress = AddressAfterColon(LineBody(reply), '\0');
    return answer;
}

SetupAnswer ParseQuorvel11SetupReply(const char *reply) {
    SetupAnswer answer;
    std::string body = LineBody(reply);
    if (body.size() < 5 || body.compare(3, 2, "OK") != 0)
        return answer;
    answer.accepted = 1;
    // The last five characters before the line end; with a shorter line there is no address
    // apart from the "OK" itself.
    if (body.size() >= 10)
        answer.lastAddress = HexToIntTrim(body.c_str() + body.size() - 5, 5);
    return answer;
}

std::string DeviceTypeForNumber(uint8_t number) {
    switch (number) {
    case 0x00:
        return "EP";
    case 0x10:
        return "EE";
    case 0x20:
        return "FE";
    default:
        return {};
    }
}

RememberedDevice ParseRememberedDevice(const char *reply) {
    RememberedDevice device;
    std::string body = LineBody(reply);
    // '-' where the code stands means none; a line too short to hold a code says no more.
    if (body.size() < 5 || body[3] == '-') {
        device.none = 1;
        return device;
    }
    device.code = HexToByte(body.c_str() + 3, 2);
    if (body.size() <= 6)
        return device;
    std::vector<std::string> fields;
    std::string rest = body.substr(6);
    std::size_t start = 0;
    while (true) {
        std::size_t comma = rest.find(',', start);
        fields.push_back(rest.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (fields.size() > 0)
        device.makerName =
            IsNoneField(fields[0]) ? std::string() : (" " + fields[0]).substr(0, NameLimit);
    if (fields.size() > 1)
        device.deviceName = IsNoneField(fields[1]) ? std::string() : fields[1].substr(0, NameLimit);
    if (fields.size() > 2 && !fields[2].empty()) {
        std::string type = DeviceTypeForNumber(
            HexToByte(fields[2].c_str(), static_cast<unsigned>(fields[2].size())));
        if (!type.empty())
            device.deviceType = type.substr(0, TypeLimit);
    }
    if (fields.size() > 3 && !fields[3].empty())
        device.wordDevice = std::atoi(fields[3].c_str());
    return device;
}

std::optional<uint32_t> ParseRememberedLastAddress(const char *reply) {
    return AddressAfterColon(LineBody(reply), '\0');
}

RememberedBufferSetting ParseRememberedBufferSetting(const char *reply) {
    RememberedBufferSetting setting;
    std::string body = LineBody(reply);
    setting.bufferStart = AddressAfterColon(body, ',');
    std::size_t colon = body.find(':');
    if (colon == std::string::npos)
        return setting;
    std::size_t comma = body.find(',', colon);
    if (comma == std::string::npos || comma + 1 >= body.size())
        return setting;
    setting.wordByteOrder = static_cast<uint8_t>(std::atoi(body.c_str() + comma + 1));
    return setting;
}
