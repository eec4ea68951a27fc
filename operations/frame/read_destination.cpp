// The read workers' destination image.
#include "operations/frame/read_destination.h"

#include "buffer/image_buffer.h"

namespace {
// Borrowed and never freed here; null means the workers store into ImageBuffer.
uint8_t *Lent = nullptr;
}

uint8_t *ReadDestination() {
    return Lent ? Lent : ImageBuffer;
}

void SetReadDestination(uint8_t *scratch) {
    Lent = scratch;
}
