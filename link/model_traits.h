// What differs by programmer model, one row a model, so that a rule that follows the model reads
// its row rather than naming model numbers. Rules that differ by device code as well (the
// selection dialog's checks and adapter notices) stay with their codes in devices/.
#pragma once

struct ModelTraits {
    int model;        // 11, 22 or 33; 0 for a model value the table does not hold
    const char *name; // ModelName once the probe found it
    // The Quorvel-11's way: the data goes as a stream of records and a compare stream checks the
    // chip; the Quorvel-22/33 keep the image in their own buffer, in banks.
    bool recordStream;
    // The programmer holds the line with XOFF while it programs: XON/XOFF on its line and the long
    // write time-outs.
    bool xoffPaced;
    // The option dialog's Normal / Hi Speed switch applies.
    bool speedModes;
    // The speed is fixed at this baud rate, whatever the settings file says; 0: as stored.
    int fixedBaud;
    // 16-bit devices (by their code, IsWordDeviceCode) and the adapter that shows the 0xA4 parts
    // as 0xA3 word devices.
    bool wordDevices;
    // The attention command of the probe and of the check before an operation, and its success.
    const char *attentionCommand;
    const char *attentionReply;
    // The firmware (in hundredths) from which the buffer transfers take the block form rather
    // than the raw one; 0: never.
    int blockFormFrom;
};

// The row of `model`; a model value the table does not hold (0 while a chosen port is not yet
// probed) reads as a programmer with a buffer of no known kind: no record stream, no word
// devices, the Quorvel-22/33 attention, the raw transfer form.
const ModelTraits &TraitsOf(int model);
// Whether `model` is one of the table's rows.
bool IsKnownModel(int model);
