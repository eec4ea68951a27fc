// The device set-up command texts and the fields of the programmer's set-up and US replies.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// "TS%02X,%s,%s\r\n" (Quorvel-22/33): code, maker with its leading space, device name.
std::string DeviceSetupCommand(uint8_t code, const std::string &maker, const std::string &device);
// "RT%02X\r\n" (Quorvel-11).
std::string Quorvel11SetupCommand(uint8_t code);
// "TW%d\r\n": the byte order of word devices.
std::string ByteOrderCommand(uint8_t wordByteOrder);

// The answer to a set-up command: accepted or not, and the device's last address when the reply
// carries one.
struct SetupAnswer {
    int accepted = 0;
    std::optional<uint32_t> lastAddress;
    // A Quorvel-22/33 reply that is not well formed (WellFormedStatus), or a success whose last
    // address is not hexadecimal digits: damaged on the line, neither acceptance nor refusal.
    bool garbled = false;
};
// "SS:EEEEE": status 0 accepts. A reply without any status digit (nothing came, or noise) is
// not taken as acceptance.
SetupAnswer ParseDeviceSetupReply(const char *reply);
// A line with "OK" at positions 3 and 4 accepts; the five characters before CR LF are the last
// address.
SetupAnswer ParseQuorvel11SetupReply(const char *reply);

// The device a Quorvel-22/33 remembers, from its "US0" reply "SS:CC,MAKER,DEVICE,TT,W". Fields the
// reply lacks are empty optionals and leave the selection as it was.
struct RememberedDevice {
    int none = 0; // '-' at position 3: no device remembered
    std::optional<uint8_t> code;
    std::optional<std::string> makerName;  // with its leading space, or empty for none
    std::optional<std::string> deviceName; // empty for none
    std::optional<std::string> deviceType; // "EP", "EE" or "FE"; unset for other type numbers
    std::optional<int> wordDevice;
};
RememberedDevice ParseRememberedDevice(const char *reply);
// "US1" reply "SS:EEEEE": the last address.
std::optional<uint32_t> ParseRememberedLastAddress(const char *reply);
// "US2" reply "SS:BBBBB,T": the buffer start and the byte order.
struct RememberedBufferSetting {
    std::optional<uint32_t> bufferStart;
    std::optional<uint8_t> wordByteOrder;
};
RememberedBufferSetting ParseRememberedBufferSetting(const char *reply);

// The device type letters for the programmer's type number, empty for an unknown number.
std::string DeviceTypeForNumber(uint8_t number);
