// How a run of bytes of the programmer's buffer spreads over the image: every image byte (ALL),
// alternate bytes (ODD, EVEN of an 8-bit device) or alternate 16-bit halves of each 32-bit group
// (ODD, EVEN of a 16-bit device). Pure arithmetic shared by downloads and uploads.
#pragma once
#include <cstdint>
#include <vector>

// Layout 0 to 5: the range mode (0 ALL, 1 ODD, 2 EVEN) plus 3 for a word device.
int TransferLayout(int rangeMode, int wordDevice);
// Number of image bytes from the image start to the last one touched by `byteCount` programmer
// bytes: the count itself for ALL, twice it for ODD and EVEN.
uint32_t LayoutSpan(int layout, uint32_t byteCount);
// The first image offset (from the image start) that the layout uses.
uint32_t FirstLayoutOffset(int layout);
// The image offset the layout uses after `offset`.
uint32_t NextLayoutOffset(int layout, uint32_t offset);
// Whether the image span of a transfer starting at `imageStart` lies inside the image.
bool SpanFitsImage(uint32_t imageStart, uint32_t span);

// The programmer bytes from `programmerFirst` to `programmerLast` as the layout spreads them over
// `image` from `imageStart` (an image of ImageSize bytes; the span must fit, SpanFitsImage), in
// the order they travel on the line.
std::vector<uint8_t> LayoutBytes(const uint8_t *image, uint32_t programmerFirst,
                                 uint32_t programmerLast, uint32_t imageStart, int layout);
