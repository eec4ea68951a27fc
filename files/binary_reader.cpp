// Binary reader: the whole file copied into the image from LoadBufferStart on.
#include "files/file_formats.h"
#include "files/file_messages.h"

int ReadBinary(WindowRef owner, ByteSource &source, LoadReport &report) {
    StopReading = 0;
    if (FileOffset != 0)
        ShowFileWarning(owner, MsgOffsetIgnored);
    BufferCursor = LoadBufferStart;
    uint64_t position = 0; // file position of the next byte
    // Read a block at a time, so that an image whose erase waits is erased only where the file
    // ends.
    while (BufferCursor <= ImageLastAddress) {
        uint32_t blockLast = BufferCursor | (ImageEraseBlock - 1);
        std::size_t room = std::size_t{blockLast} - BufferCursor + 1;
        std::size_t got = source.ReadBlock(ImageBuffer + BufferCursor, room);
        if (got == 0)
            break;
        uint32_t last = BufferCursor + static_cast<uint32_t>(got) - 1;
        PrepareImageStore(BufferCursor, last);
        NoteStored(BufferCursor, last);
        NoteFileData(position, got);
        position += got;
        BufferCursor = last + 1;
        if (got < room)
            break;
    }
    // Bytes beyond the image's end are not stored, but the rest of the file is read through so
    // that the user learns how much of it was left out.
    uint8_t scratch[4096];
    for (std::size_t got; (got = source.ReadBlock(scratch, sizeof scratch)) > 0;) {
        NoteFileData(position, got);
        NoteLeftOut(position, got);
        position += got;
    }
    if (source.Failed())
        ReportProblem(report, 0, "the file could not be read to its end");
    return report.complete;
}
