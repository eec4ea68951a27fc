// The user interface of qvprog's device commands: the progress window becomes a progress bar on a
// terminal (or plain lines when standard error is not one), message boxes are kept as notes for
// the command's report, and questions get the answer the user gave on the command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/null_ui.h"

enum class ProgressStyle {
    Bar,   // a bar redrawn in place, with bytes, rate and time left
    Lines, // one line per stage
    None,
};

class DeviceUi final : public NullUserInterface {
public:
    DeviceUi(ProgressStyle style, bool answerYes, std::string prefix)
        : style_(style), answerYes_(answerYes), prefix_(std::move(prefix)) {}

    // The answer to the questions from now on: Yes when `yes`; `option` is the one that says Yes.
    void SetAnswer(bool yes, std::string option) {
        answerYes_ = yes;
        answerOption_ = std::move(option);
    }
    // The bytes an operation moves when its stage names no range of its own.
    void SetTotalBytes(uint64_t bytes) { totalBytes_ = bytes; }
    // The boxes shown so far, in code page 932, in order.
    const std::vector<std::string> &Notes() const { return notes_; }
    // The bytes the last transfer had moved when it last said.
    uint64_t BytesMoved() const { return moved_; }
    // Ends a bar left on the screen.
    void EndProgress();

    int ShowMessageBox(WindowRef owner, const std::string &text, const std::string &caption,
                       unsigned style) override;
    void SetProgressText(const std::string &text) override;
    void SetProgressAmount(uint64_t done, uint64_t total) override;
    void CloseProgress() override;

private:
    void Draw(bool final);

    ProgressStyle style_;
    bool answerYes_;
    std::string answerOption_ = "--yes";
    std::string prefix_;
    std::vector<std::string> notes_;
    uint64_t totalBytes_ = 0;
    std::string stage_;
    uint64_t stageBytes_ = 0;
    uint64_t stageDone_ = 0;
    uint64_t moved_ = 0;
    bool stageOpen_ = false; // a stage shown and its operation not yet ended
    int percent_ = -1;
    double stageStart_ = 0;
    bool barShown_ = false;
};

// Seconds on a monotonic clock.
double NowSeconds();
