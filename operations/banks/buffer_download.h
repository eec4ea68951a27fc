// Downloads of an image range into the buffer of a Quorvel-22/33: the raw form ("LB", then "BM0"
// to move the bytes to their place) and the block form ("LX0" with headers and handshakes).
// All take the owner window (repaints), the programmer's first and last byte address
// (programmerFirst, programmerLast), the image start imageStart and the layout (see
// transfer_layout.h); they run on the operation's worker.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui.h"

// Bytes of the image in one write of the raw form.
inline constexpr uint32_t RawChunkMax = 1000;

// The downloads take their bytes from `source`, an image of ImageSize bytes: the image itself, or
// a scratch image for a download that must not show in the image.
// Raw download. 1 when the programmer took the bytes (and the move, when programmerFirst is not
// 0). A first reply without a success code releases the operation mutex at once.
int LoadBinary(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
               uint32_t imageStart, int layout, const uint8_t *source);
// Moves `count` bytes from the programmer's buffer address 0 to `destination` ("BM0"). 1 when the
// programmer answered "00", and when the destination is 0 (nothing is sent).
int MoveBuffer(WindowRef owner, uint32_t count, uint32_t destination);
// Block download. 1 when the final reply carries a success code. A first reply without one
// releases the operation mutex at once.
int LoadBlocks(WindowRef owner, uint32_t programmerFirst, uint32_t programmerLast,
               uint32_t imageStart, int layout, const uint8_t *source);

// The programmer answers every line of a download at once; the downloads give up after the
// handshake limit of silence (transfer_wait.h) and show no box of their own then: the worker's
// one box tells the failure. After a failed download, the programmer's own words when the line that
// closes it (the final reply, or the reply to "BM0") was an error report the program knows;
// empty otherwise.
std::string DownloadFailureText();
// After a download the programmer took: the check sum its closing reply carried ("00:D419"), or
// nothing when the reply had none.
std::optional<uint16_t> DownloadReplySum();
// What the downloads keep between calls, as at start-up until a download runs; `BankDownloads =
// {}` puts it back so.
struct BankDownloadState {
    std::string closingFailure;         // DownloadFailureText
    std::optional<uint16_t> closingSum; // DownloadReplySum
};
extern BankDownloadState BankDownloads;
