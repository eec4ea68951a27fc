// The firmware switch between the raw and the block form.
#include "operations/banks/transfer_form.h"

#include "link/link_state.h"
#include "link/model_traits.h"
#include "operations/banks/buffer_download.h"
#include "operations/banks/buffer_upload.h"

// Picks the block or raw form by the model's firmware threshold; both transfers below ask again on
// every call, from the current model and firmware globals.
bool UsesBlockForm(int model, int firmwareHundredths) {
    const int from = TraitsOf(model).blockFormFrom;
    // A threshold of 0 or less keeps a model on the raw form at any firmware; with 157, firmware
    // 156 goes raw and 157 block.
    return from > 0 && firmwareHundredths >= from;
}

int DownloadRange(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
                  uint32_t imageStart, int layout, const uint8_t *source) {
    if (UsesBlockForm(ProgrammerModel, FirmwareHundredths))
        return LoadBlocks(owner, programmerFirst, programmerLast, imageStart, layout, source);
    return LoadBinary(owner, programmerFirst, programmerLast, imageStart, layout, source);
}

// After a 0 the destination may hold part of the range, since both forms store bytes as they
// arrive.
int UploadRange(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
                uint32_t imageStart, int layout, uint8_t *destination) {
    if (UsesBlockForm(ProgrammerModel, FirmwareHundredths))
        return UploadBlocks(owner, programmerFirst, programmerLast, imageStart, layout,
                            destination);
    return UploadBinary(owner, programmerFirst, programmerLast, imageStart, layout, destination);
}
