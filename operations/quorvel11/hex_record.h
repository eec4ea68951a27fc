// The Intel HEX records a Quorvel-11 streams while it writes and reads: text records (":", count,
// address, type, data and check as upper-case hexadecimal digits) and the binary form of High
// Speed mode (0x3A, the same fields as bytes, CR LF).
#pragma once
#include <cstdint>
#include <string>

inline constexpr int RecordData = 0;
inline constexpr int RecordEnd = 1;
inline constexpr int RecordSegment = 2;
// Data bytes in a full record.
inline constexpr int RecordDataMax = 32;

// The extended segment address record for segment 0x1000, and the end record (in Normal mode sent
// without CR LF), as text.
inline constexpr const char *SegmentRecordText = ":020000021000EC\r\n";
inline constexpr const char *EndRecordText = ":00000001FF";

// Two's complement of the low byte of the sum of count, address bytes, type and data.
uint8_t RecordCheck(uint8_t count, uint16_t address, uint8_t type, const uint8_t *data);
// Appends a text record with CR LF to `out` and returns 1; returns 0 and appends nothing when the
// address is above 0xFFFF.
int FormatHexRecord(std::string &out, uint8_t count, uint32_t address, uint8_t type,
                    const uint8_t *data);
// Appends a binary record, CR LF included: count + 8 bytes.
void AppendBinaryRecord(std::string &out, uint8_t count, uint16_t address, uint8_t type,
                        const uint8_t *data);

// Reads a text record. 0 when the line does not begin with ':', is shorter than its count says,
// or its check does not match (a character other than 0-9 and A-F counts as a zero digit);
// otherwise type × 256 + count, with the address stored and the data bytes copied to the start
// of the line.
int ParseHexRecord(char *line, uint32_t &address);
