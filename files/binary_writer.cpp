// Binary writer: the image bytes from SaveBufferStart through SaveBufferEnd, nothing else.
#include "files/file_formats.h"
#include "files/file_messages.h"

int WriteBinary(WindowRef owner, ByteSink &sink) {
    if (FileOffset != 0)
        ShowFileWarning(owner, MsgOffsetIgnored);
    BufferCursor = SaveBufferStart;
    if (BufferCursor <= SaveBufferEnd) {
        std::size_t n = std::size_t{SaveBufferEnd} - BufferCursor + 1;
        sink.Write(ImageBuffer + BufferCursor, n);
        BufferCursor += static_cast<uint32_t>(n);
    }
    return sink.Flush() ? 1 : 0;
}
