// The image block: reserved and committed at once so that it never moves.
#include "platform/image_memory.h"

#include <windows.h>

uint8_t *ReserveImageMemory(std::size_t size) {
    void *reserved = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_READWRITE);
    if (!reserved)
        return nullptr;
    void *committed = VirtualAlloc(reserved, size, MEM_COMMIT, PAGE_READWRITE);
    if (!committed) {
        VirtualFree(reserved, 0, MEM_RELEASE);
        return nullptr;
    }
    return static_cast<uint8_t *>(committed);
}

void ReleaseImageMemory(uint8_t *memory) {
    if (memory)
        VirtualFree(memory, 0, MEM_RELEASE);
}
