// The image, its stale flag, the range fill and the field parser.
#include "buffer/image_buffer.h"

#include <cstring>

#include "link/hex_text.h"

// Holds the program's one image state and erases it lazily. DeferImageErase marks the blocks and
// sets their count, and EraseDeferredBlocks clears marks as blocks are touched until the count
// reaches 0 and the pending flag drops. The field parser works apart from this: it rewrites its
// text in place, and IsImageAddressField needs that rewritten text.
BufferState Buffer;

int FillImage(uint32_t first, uint32_t last, uint8_t value) {
    if (first > last) {
        uint32_t t = first;
        first = last;
        last = t;
    }
    std::memset(ImageBuffer + first, value, static_cast<size_t>(last - first) + 1);
    ImageChanged = 1;
    return 1;
}

namespace {
uint32_t &BlocksPending = Buffer.blocksPending;
} // namespace

void DeferImageErase() {
    for (bool &pending : ImageBlockPending)
        pending = true;
    BlocksPending = ImageSize / ImageEraseBlock;
    ImageErasePending = true;
}

void EraseDeferredBlocks(uint32_t first, uint32_t last, bool keepRange) {
    for (uint32_t block = first / ImageEraseBlock; block <= last / ImageEraseBlock; ++block) {
        if (!ImageBlockPending[block])
            continue;
        ImageBlockPending[block] = false;
        // Once all are erased the image is an ordinary one again and the checks cost nothing.
        if (--BlocksPending == 0)
            ImageErasePending = false;
        uint32_t start = block * ImageEraseBlock;
        uint32_t end = start + ImageEraseBlock; // one past the block
        if (!keepRange) {
            std::memset(ImageBuffer + start, ErasedByte, ImageEraseBlock);
            continue;
        }
        // The caller overwrites first..last itself, so only the block's parts before and after the
        // range are erased. A block wholly inside the range gets neither memset.
        if (first > start)
            std::memset(ImageBuffer + start, ErasedByte, first - start);
        if (last + 1 < end)
            std::memset(ImageBuffer + last + 1, ErasedByte, end - (last + 1));
    }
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
    // When every character was a digit, kept equals length, so the array needs room for length + 1
    // characters.
    text[kept] = '\0';
    return static_cast<int32_t>(value);
}

bool IsImageAddressField(const char *parsedText, int32_t value) {
    return parsedText[0] != '\0' && value >= 0 && value <= static_cast<int32_t>(ImageLastAddress);
}
