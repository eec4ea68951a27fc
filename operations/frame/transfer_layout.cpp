// The six transfer layouts.
#include "operations/frame/transfer_layout.h"

#include "buffer/image_buffer.h"

// Maps programmer bytes to image offsets by a layout number. A caller starts at FirstLayoutOffset
// and steps with NextLayoutOffset while the offset is below LayoutSpan, as LayoutBytes does;
// SpanFitsImage must have accepted that span first, since the walk itself checks no bounds.
int TransferLayout(int rangeMode, int wordDevice) {
    return rangeMode + (wordDevice ? 3 : 0);
}

uint32_t LayoutSpan(int layout, uint32_t byteCount) {
    return layout % 3 == 0 ? byteCount : 2 * byteCount;
}

uint32_t FirstLayoutOffset(int layout) {
    return layout == 1 ? 1 : layout == 4 ? 2 : 0;
}

uint32_t NextLayoutOffset(int layout, uint32_t offset) {
    switch (layout) {
    case 1:
    case 2:
        return offset + 2;
    case 4:
    case 5:
        // An odd offset ends a 16-bit half, so the step jumps over the other half: layout 4 visits
        // 2, 3, 6, 7 and layout 5 visits 0, 1, 4, 5.
        return offset & 1 ? offset + 3 : offset + 1;
    default:
        return offset + 1;
    }
}

bool SpanFitsImage(uint32_t imageStart, uint32_t span) {
    // Compared by subtraction, because imageStart + span could wrap past 32 bits and seem to fit.
    return span > 0 && imageStart <= ImageLastAddress && span - 1 <= ImageLastAddress - imageStart;
}

std::vector<uint8_t> LayoutBytes(const uint8_t *image, uint32_t programmerFirst,
                                 uint32_t programmerLast, uint32_t imageStart, int layout) {
    const uint32_t n = LayoutSpan(layout, programmerLast - programmerFirst + 1);
    std::vector<uint8_t> bytes;
    bytes.reserve(programmerLast - programmerFirst + 1);
    for (uint32_t offset = FirstLayoutOffset(layout); offset < n;
         offset = NextLayoutOffset(layout, offset))
        bytes.push_back(image[imageStart + offset]);
    return bytes;
}
