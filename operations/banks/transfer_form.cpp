// The firmware switch between the raw and the block form.
#include "operations/banks/transfer_form.h"

#include "link/link_state.h"
#include "operations/banks/buffer_download.h"
#include "operations/banks/buffer_upload.h"

// Picks the block or raw form from the programmer's model and firmware and passes the arguments on
// unchanged, so callers need not know which one ran.
bool UsesBlockForm(int model, int firmwareHundredths) {
    if (model == 22)
        return firmwareHundredths >= 135;
    if (model == 33)
        return firmwareHundredths >= 157;
    // Models other than 22 and 33 take the raw form whatever their firmware.
    return false;
}

int DownloadRange(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
                  uint32_t imageStart, int layout) {
    // The globals are read at each call, so model and firmware must be set before a transfer
    // starts; model 33 at 156 still goes raw.
    if (UsesBlockForm(ProgrammerModel, FirmwareHundredths))
        return LoadBlocks(owner, programmerFirst, programmerLast, imageStart, layout);
    return LoadBinary(owner, programmerFirst, programmerLast, imageStart, layout);
}

int UploadRange(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
                uint32_t imageStart, int layout) {
    if (UsesBlockForm(ProgrammerModel, FirmwareHundredths))
        return UploadBlocks(owner, programmerFirst, programmerLast, imageStart, layout);
    return UploadBinary(owner, programmerFirst, programmerLast, imageStart, layout);
}
