// Reserving and committing the 8 MiB image in one block, and releasing it at exit.
#pragma once
#include <cstddef>
#include <cstdint>

// The whole block, read/write, or nullptr when the system refuses it.
uint8_t *ReserveImageMemory(std::size_t size);
void ReleaseImageMemory(uint8_t *memory);
