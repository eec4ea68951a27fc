// The 8 MiB image of the chip's data, the flag that marks the programmer's copy as stale, the
// range fill, and the reader of every dialog's address and data fields.
#pragma once
#include <atomic>
#include <cstdint>

inline constexpr uint32_t ImageSize = 0x800000;
inline constexpr uint32_t ImageLastAddress = ImageSize - 1;
inline constexpr uint8_t ErasedByte = 0xFF;

// Base of the image; set once at start-up and never moved while the program runs.
extern uint8_t *ImageBuffer;
// 1 while the programmer's buffer may not match the image. Starts at 1.
extern std::atomic<int> ImageChanged;

// Sets every address between `first` and `last` (either order, both included) to `value`.
// Callers keep both addresses inside the image. Always succeeds.
int FillImage(uint32_t first, uint32_t last, uint8_t value);

// Keeps only the hexadecimal digits of the `length` characters of `text`, moves them to its front
// with a NUL after them, and returns them read as one 32-bit number (wrapping, so only the last
// eight digits count) taken as signed.
int32_t ParseHexField(char *text, int length);

// The common check of an address field after ParseHexField: at least one digit was kept and the
// value lies inside the image.
bool IsImageAddressField(const char *parsedText, int32_t value);
