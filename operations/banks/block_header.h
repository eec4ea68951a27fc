// The 6-byte headers of the block form, used in both directions: kind ('A' first, 'E' following,
// 'F' end), three bytes (the start address for 'A', "000" for 'E', "END" for 'F'), the data length
// and the 8-bit sum of the five bytes before it. Each data block is followed by its own 8-bit sum.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr uint8_t HeaderFirst = 'A';
inline constexpr uint8_t HeaderNext = 'E';
inline constexpr uint8_t HeaderEnd = 'F';
// The handshake bytes.
inline constexpr uint8_t HandshakeGo = 'G';
inline constexpr uint8_t HandshakeSumWrong = 'S';
inline constexpr uint8_t HandshakeHeaderWrong = 'P';
inline constexpr uint8_t HandshakeCancel = 'C';
inline constexpr uint8_t HandshakeStop = '3';
// Data bytes in one block at most, and how often one header or block is sent.
inline constexpr int BlockDataMax = 255;
inline constexpr int BlockSendsMax = 5;

uint8_t ByteSum(const uint8_t *data, std::size_t size);

// The first header, with the programmer start address as 24 bits, most significant byte first.
void MakeFirstHeader(uint8_t header[6], uint32_t address, uint8_t length);
// A following header.
void MakeNextHeader(uint8_t header[6], uint8_t length);
// The end header: 0x46 0x45 0x4E 0x44 0x00 0x1D.
void MakeEndHeader(uint8_t header[6]);

// What the host answers an upload header: 'G' for a data header ('A', or 'E' with "000") with a
// length above 0, 'S' for a wrong header sum, 'P' for anything else it cannot take, and 0 for an
// end header.
uint8_t UploadHeaderAnswer(const uint8_t header[6]);
