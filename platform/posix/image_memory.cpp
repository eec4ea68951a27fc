// The image block for the portable builds.
#include "platform/image_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {
// Large pages: erasing the 8 MiB block touches every page, and with 4 KiB pages that alone costs
// a tool such as qvprog about a tenth of a second per run on a busy machine; with 2 MiB pages
// it is a few milliseconds.
constexpr std::size_t LargePage = 2 * 1024 * 1024;
} // namespace

uint8_t *ReserveImageMemory(std::size_t size) {
    std::size_t rounded = (size + LargePage - 1) / LargePage * LargePage;
    void *memory = std::aligned_alloc(LargePage, rounded);
    if (!memory)
        return nullptr;
#ifdef MADV_HUGEPAGE
    // Only advice: where the system has no large pages the block works as it is.
    madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return static_cast<uint8_t *>(memory);
}
void ReleaseImageMemory(uint8_t *memory) {
    std::free(memory);
}
