// Binary reader: the whole file copied into the image from LoadBufferStart on.
#include "files/file_formats.h"
#include "files/file_messages.h"

int ReadBinary(WindowRef owner, ByteSource &source, LoadReport &report) {
    StopReading = 0;
    if (FileOffset != 0)
        ShowFileWarning(owner, MsgOffsetIgnored);
    BufferCursor = LoadBufferStart;
    // Bytes beyond the image's end are not stored; reading stops where storing would.
    if (BufferCursor <= ImageLastAddress) {
        std::size_t room = ImageLastAddress - BufferCursor + 1;
        std::size_t got = source.ReadBlock(ImageBuffer + BufferCursor, room);
        if (got > 0) {
            NoteStored(BufferCursor, BufferCursor + static_cast<uint32_t>(got) - 1);
            BufferCursor += static_cast<uint32_t>(got);
        }
    }
    if (source.Failed())
        ReportProblem(report, 0, "the file could not be read to its end");
    return report.complete;
}
