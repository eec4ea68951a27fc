// The image, its stale flag, the range fill and the field parser.
#include "buffer/image_buffer.h"

#include <cstring>

#include "link/hex_text.h"

uint8_t *ImageBuffer = nullptr;
std::atomic<int> ImageChanged{1};

int FillImage(uint32_t first, uint32_t last, uint8_t value) {
    if (first > last) {
        uint32_t t = first;
        first = last;
        last = t;
    }
    std::memset(ImageBuffer + first, value, static_cast<size_t>(last - first) + 1);
    return 1;
}

int32_t ParseHexField(char *text, int length) {
    int kept = 0;
    uint32_t value = 0;
    for (int i = 0; i < length; ++i) {
        int digit = HexDigitValue(text[i]);
        if (digit < 0)
            continue;
        text[kept++] = text[i];
        value = value * 16u + static_cast<uint32_t>(digit);
    }
    text[kept] = '\0';
    return static_cast<int32_t>(value);
}

bool IsImageAddressField(const char *parsedText, int32_t value) {
    return parsedText[0] != '\0' && value >= 0 && value <= static_cast<int32_t>(ImageLastAddress);
}
