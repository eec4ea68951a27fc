// What a transfer or a stream tells the user while it runs: the range it moves in the progress
// window's main text, and a percentage in its second line, rewritten only when the whole number
// changes (each rewrite waits for the window).
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui.h"

// "Send\n(%05XH～%05XH)" with the first and last image address.
std::string TransferRangeText(uint32_t first, uint32_t last);
// "%3d％".
std::string PercentText(int percent);
// 100 × done / total in whole numbers; 100 when there is nothing to divide by.
int PercentOf(uint64_t done, uint64_t total);

class TransferProgress;
// The common start of every transfer of programmer bytes programmerFirst to programmerLast with
// image start imageStart and layout `layout`: the image span (0 when the range is empty or leaves
// the image, and then nothing is shown), with the range text shown.
uint32_t BeginTransfer(TransferProgress &progress, uint32_t programmerFirst,
                       uint32_t programmerLast, uint32_t imageStart, int layout);

class TransferProgress {
public:
    // Starts with 0 as the value shown last, so a first 0 is not shown.
    explicit TransferProgress(WindowRef owner) : owner_(owner) {}
    // Shows the range text and asks the owner to repaint.
    void ShowRange(uint32_t first, uint32_t last);
    // Shows the percentage and asks for a repaint when it differs from the one shown last.
    void ShowPercent(int percent);
    // Reports `done` of `total` bytes as numbers; a step that moves little since the last report
    // is left out unless it is the end, so a byte-by-byte loop does not flood the window.
    void ShowAmount(uint64_t done, uint64_t total);
    // Both: the amount, and the percentage of it.
    void ShowDone(uint64_t done, uint64_t total) {
        ShowAmount(done, total);
        ShowPercent(PercentOf(done, total));
    }

private:
    WindowRef owner_;
    int shown_ = 0;
    uint64_t amountShown_ = 0;
    uint64_t totalShown_ = 0;
};
