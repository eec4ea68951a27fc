// The read workers' destination image.
#include "operations/frame/read_destination.h"

#include "buffer/image_buffer.h"
#include "operations/frame/operation.h"

// Falls back to ImageBuffer whenever the lent pointer is null, so a lender passes nullptr once its
// read ends.
uint8_t *ReadDestination() {
    uint8_t *lent = OperationState.LentReadDestination;
    return lent ? lent : ImageBuffer;
}

void SetReadDestination(uint8_t *scratch) {
    OperationState.LentReadDestination = scratch;
}
