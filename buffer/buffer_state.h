// The image subsystem's process-wide state in one struct: the image, its stale flag, its deferred
// erase, and the open hex view's position and caret with the edit commands' mode.
#pragma once
#include <cstdint>

#include "buffer/edit_history.h"
#include "platform/state_atomic.h"

inline constexpr uint32_t ImageSize = 0x800000;
inline constexpr uint32_t ImageLastAddress = ImageSize - 1;
inline constexpr uint8_t ErasedByte = 0xFF;
inline constexpr uint32_t ImageEraseBlock = 0x10000;

struct ViewState {
    // Address of the first byte of the first line; 0 to ViewTopLimit.
    uint32_t ViewTop = 0;
    int CaretRow = 0;    // 0 to 15
    int CaretColumn = 0; // 0 to 15
    // Which half of the caret byte the next digit replaces: 0 the high four bits, 1 the low.
    int CaretNibble = 0;
};

// Every field as at start-up (no image attached yet); `Buffer = {}` puts it back so. The fields
// are described where their names are declared: image_buffer.h, view_model.h, edit_commands.h.
struct BufferState {
    uint8_t *ImageBuffer = nullptr;
    StateAtomic<int> ImageChanged{1};
    bool ImageErasePending = false;
    bool ImageBlockPending[ImageSize / ImageEraseBlock] = {};
    uint32_t blocksPending = 0; // of ImageBlockPending, while ImageErasePending
    ViewState BufferViewState;
    int MoveMode = 0;
    EditHistory ImageEdits;
};
extern BufferState Buffer;
// The history of the one buffer view; the view's window code owns its use.
inline EditHistory &ImageEdits = Buffer.ImageEdits;
