// Progress texts of the transfers and streams.
#include "operations/frame/transfer_progress.h"

#include <cstdio>

#include "operations/frame/transfer_layout.h"

// Formats the progress of a transfer and passes on only the changes worth showing. BeginTransfer
// comes first: it checks the range, shows it and reports amount 0, and its return value is the
// total, in image bytes, for later reports. TransferProgress remembers what it last passed on, so
// that ShowPercent and ShowAmount can drop repeats.
std::string TransferRangeText(uint32_t first, uint32_t last) {
    char text[40];
    // "～" is 0x81 0x60 in code page 932.
    std::snprintf(text, sizeof text, "Send\n(%05XH\x81\x60%05XH)", static_cast<unsigned>(first),
                  static_cast<unsigned>(last));
    return text;
}

std::string PercentText(int percent) {
    char text[16];
    // "％" is 0x81 0x93 in code page 932.
    std::snprintf(text, sizeof text, "%3d\x81\x93", percent);
    return text;
}

int PercentOf(uint64_t done, uint64_t total) {
    if (total == 0)
        return 100;
    // Multiplied before dividing, since done / total alone would be 0 until the end; the result is
    // cut, so 999 of 1000 gives 99.
    return static_cast<int>(100 * done / total);
}

void TransferProgress::ShowRange(uint32_t first, uint32_t last) {
    Ui().SetProgressText(TransferRangeText(first, last));
    Ui().RequestRepaint(owner_);
}

void TransferProgress::ShowPercent(int percent) {
    if (percent == shown_)
        return;
    shown_ = percent;
    Ui().SetProgressSecondLine(PercentText(percent));
    Ui().RequestRepaint(owner_);
}

void TransferProgress::ShowAmount(uint64_t done, uint64_t total) {
    // A thousandth of the range is finer than any bar draws and than a rate needs.
    const uint64_t step = total / 1000;
    // For a total of 65536 the step is 65, so after a report at 0 the next goes out at 66. A new
    // total or an amount that went back is reported at once.
    if (total == totalShown_ && done >= amountShown_ && done - amountShown_ <= step &&
        done != total && done != 0)
        return;
    amountShown_ = done;
    totalShown_ = total;
    Ui().SetProgressAmount(done, total);
}

uint32_t BeginTransfer(TransferProgress &progress, uint32_t programmerFirst,
                       uint32_t programmerLast, uint32_t imageStart, int layout) {
    if (programmerLast < programmerFirst)
        return 0;
    const uint32_t n = LayoutSpan(layout, programmerLast - programmerFirst + 1);
    if (!SpanFitsImage(imageStart, n))
        return 0;
    // SpanFitsImage has refused a span of 0, so n - 1 cannot wrap here.
    progress.ShowRange(imageStart, imageStart + n - 1);
    progress.ShowAmount(0, n);
    return n;
}
