// The firmware switch between the raw and the block form.
#include "operations/banks/transfer_form.h"

#include "link/link_state.h"
#include "operations/banks/buffer_download.h"
#include "operations/banks/buffer_upload.h"

bool UsesBlockForm(int model, int firmwareHundredths) {
    if (model == 22)
        return firmwareHundredths >= 135;
    if (model == 33)
        return firmwareHundredths >= 157;
    return false;
}

int DownloadRange(WindowRef owner, uint32_t p, uint32_t e, uint32_t s, int t) {
    if (UsesBlockForm(ProgrammerModel, FirmwareHundredths))
        return LoadBlocks(owner, p, e, s, t);
    return LoadBinary(owner, p, e, s, t);
}

int UploadRange(WindowRef owner, uint32_t p, uint32_t e, uint32_t s, int t) {
    if (UsesBlockForm(ProgrammerModel, FirmwareHundredths))
        return UploadBlocks(owner, p, e, s, t);
    return UploadBinary(owner, p, e, s, t);
}
