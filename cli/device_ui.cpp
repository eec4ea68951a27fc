// Progress and message boxes of qvprog's device commands.
#include "cli/device_ui.h"

#include <chrono>
#include <cstdio>

#include "cli/terminal_text.h"
#include "platform/console.h"

namespace {
// Picks the unit by size and fixes its decimals: 1023 gives "1023 B", 1536 gives "1.5 KiB" and
// 3145728 gives "3.00 MiB". It takes a double because Draw passes fractional values, both byte
// counts and rates.
std::string Size(double bytes) {
    char text[32];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    else if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024);
    else
        std::snprintf(text, sizeof text, "%.2f MiB", bytes / (1024 * 1024));
    return text;
}

// Rounds to the nearest second before splitting, so 89.6 becomes 90 and prints "1:30". Minutes are
// not folded into hours: 3600 prints "60:00".
std::string Clock(double seconds) {
    long s = static_cast<long>(seconds + 0.5);
    char text[24];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

} // namespace

double NowSeconds() {
    using namespace std::chrono;
    // The steady clock does not follow changes to the wall clock. Its zero point is arbitrary, so
    // only the difference of two readings means anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int DeviceUi::ShowMessageBox(WindowRef, const std::string &text, const std::string &,
                             unsigned style) {
    // The low four bits of the style select the buttons; the other bits have no effect here.
    unsigned buttons = style & 0xF;
    if (buttons == MbYesNo || buttons == MbYesNoCancel) {
        notes_.push_back(text + (answerYes_ ? " -> yes (" + answerOption_ + ")"
                                            : " -> no (give " + answerOption_ + " to go on)"));
        return answerYes_ ? IdYes : IdNo;
    }
    // The one OK/Cancel box of a device command is the range confirmation: the range given on
    // the command line is what the user confirms.
    if (buttons == MbOkCancel)
        return IdOk;
    notes_.push_back(text);
    return IdOk;
}

void DeviceUi::SetProgressText(const std::string &text) {
    std::string stage = VisibleText(Cp932ToUtf8(OneLine(text)));
    stageOpen_ = true;
    if (stage == stage_)
        return;
    if (barShown_)
        Draw(true);
    stage_ = stage;
    stageBytes_ = totalBytes_;
    stageDone_ = 0;
    percent_ = -1;
    stageStart_ = NowSeconds();
    if (style_ == ProgressStyle::Lines)
        PrintText(stderr, "qvprog: %s%s\n", prefix_.c_str(), stage_.c_str());
}

void DeviceUi::SetProgressAmount(uint64_t done, uint64_t total) {
    // Only a stage's transfer draws the bar: the load of FILE before it and the save after it
    // show none.
    if (!stageOpen_ || total == 0 || done > total)
        return;
    // The next bank's transfer of the same range starts again from 0.
    if (done < stageDone_ || total != stageBytes_)
        stageStart_ = NowSeconds();
    stageBytes_ = total;
    stageDone_ = done;
    moved_ = done;
    const int percent = static_cast<int>(100 * done / total);
    if (percent == percent_)
        return;
    percent_ = percent;
    if (style_ == ProgressStyle::Bar)
        Draw(false);
    else if (style_ == ProgressStyle::Lines && percent % 25 == 0 && percent > 0)
        PrintText(stderr, "qvprog: %s%s %d%%\n", prefix_.c_str(), stage_.c_str(), percent);
}

void DeviceUi::CloseProgress() {
    EndProgress();
}

void DeviceUi::EndProgress() {
    stageOpen_ = false;
    if (barShown_)
        Draw(true);
}

void DeviceUi::Draw(bool final) {
    if (style_ != ProgressStyle::Bar)
        return;
    int percent = percent_ < 0 ? 0 : percent_;
    constexpr int Width = 24;
    int filled = percent * Width / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(Width - filled), '.');
    double done = static_cast<double>(stageDone_);
    double elapsed = NowSeconds() - stageStart_;
    std::string rate = "-", left = "-";
    if (elapsed > 0.01 && done > 0) {
        double perSecond = done / elapsed;
        rate = Size(perSecond) + "/s";
        left = Clock((static_cast<double>(stageBytes_) - done) / perSecond);
    }
    std::string stage = stage_.substr(0, 30);
    char line[256];
    std::snprintf(line, sizeof line, "%s%-30s [%s] %3d%% %s/%s %s %s left", prefix_.c_str(),
                  stage.c_str(), bar.c_str(), percent, Size(done).c_str(),
                  Size(static_cast<double>(stageBytes_)).c_str(), rate.c_str(), left.c_str());
    ReplaceTerminalLine(stderr, line);
    if (final) {
        WriteText(stderr, "\n");
        barShown_ = false;
    } else {
        barShown_ = true;
    }
    std::fflush(stderr);
}
