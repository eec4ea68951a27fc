// The image block for the portable builds.
#include "platform/image_memory.h"

#include <cstdlib>

uint8_t *ReserveImageMemory(std::size_t size) {
    return static_cast<uint8_t *>(std::malloc(size));
}
void ReleaseImageMemory(uint8_t *memory) {
    std::free(memory);
}
