// The user interface of the unit tests: the null interface that also records every call the
// logic makes, in order, and answers its questions from a script. A worker thread may record
// while the test thread reads or waits. Tests of a launch note its own steps (the range dialog,
// the progress window opened) among the calls, and read the whole course in one list.
#pragma once
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/null_ui.h"

// The seam calls, one kind each.
enum class UiCall {
    Box,           // a message box
    ProgressText,  // the progress window's main text
    ProgressLine,  // the progress window's second line
    CloseProgress, // the progress window asked to close
    Repaint,       // a repaint requested
    Enable,        // a window enabled or disabled
    Beep,          // the default beep
    Status,        // a status bar part set
    Lock,          // the operation mutex taken
    Unlock,        // the operation mutex released
};

// One recorded call; the fields its kind does not use keep their defaults.
struct UiEvent {
    UiCall call;
    WindowRef window = nullptr; // a box's owner; the window repainted, enabled or disabled
    std::string text = "";      // a box's, progress or status text
    std::string caption = "";   // a box's caption
    unsigned style = 0;         // a box's style
    int answer = 0;             // what a box returned
    int part = 0;               // the status bar part
    bool enable = false;        // Enable: the argument
    bool progressOpen = false;  // Box: whether the progress window was still open then
    bool mainEnabled = false;   // Box: whether the main window was enabled then
};

class RecordingUi : public NullUserInterface {
public:
    // --- The script. A question (a box with more than an OK button) takes the next scripted
    // answer; when the script has run out it gets the null interface's default, Yes or OK.

    // Replaces the script.
    void ScriptAnswers(std::vector<int> answers) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.assign(answers.begin(), answers.end());
    }
    // How many scripted answers no question has taken yet.
    std::size_t AnswersLeft() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return answers_.size();
    }

    // --- What was recorded; each view is a copy taken under the lock.

    // Every call in order.
    std::vector<UiEvent> Events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // The calls of the given kinds, in order.
    std::vector<UiEvent> Events(std::initializer_list<UiCall> kinds) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<UiEvent> chosen;
        for (const UiEvent &e : events_)
            if (OfKind(e, kinds))
                chosen.push_back(e);
        return chosen;
    }
    // The calls (of the given kinds; all when none are given) in order, one short line each:
    // "box: TEXT", "progress: TEXT", "progress line: TEXT", "close progress", "repaint",
    // "enable", "disable", "beep", "status N: TEXT", "lock", "unlock". A test compares a
    // whole sequence, such as {"close progress", "unlock", "enable"}, in one expectation.
    std::vector<std::string> Sequence(std::initializer_list<UiCall> kinds = {}) const {
        std::vector<std::string> lines;
        for (const UiEvent &e : kinds.size() == 0 ? Events() : Events(kinds))
            lines.push_back(Describe(e));
        return lines;
    }
    // The message boxes (owner in `window`).
    std::vector<UiEvent> Boxes() const { return Events({UiCall::Box}); }
    std::vector<std::string> BoxTexts() const { return TextsOf(UiCall::Box); }
    // Progress main texts and second lines, each in order.
    std::vector<std::string> ProgressTexts() const { return TextsOf(UiCall::ProgressText); }
    std::vector<std::string> ProgressLines() const { return TextsOf(UiCall::ProgressLine); }
    // Every amount reported as (done, total), in order. Kept apart from the calls above, as there
    // are many of them and the sequences the tests compare are about the rest.
    std::vector<std::pair<uint64_t, uint64_t>> Amounts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return amounts_;
    }
    // Every status text in order as (part, text), and the texts of one part.
    std::vector<std::pair<int, std::string>> StatusTexts() const {
        std::vector<std::pair<int, std::string>> texts;
        for (const UiEvent &e : Events({UiCall::Status}))
            texts.push_back({e.part, e.text});
        return texts;
    }
    std::vector<std::string> Status(int part) const {
        std::vector<std::string> texts;
        for (const UiEvent &e : Events({UiCall::Status}))
            if (e.part == part)
                texts.push_back(e.text);
        return texts;
    }
    // The last text of status part 0, empty when none was set.
    std::string LastStatus() const {
        std::vector<std::string> texts = Status(0);
        return texts.empty() ? "" : texts.back();
    }
    // How many calls of one kind were made.
    std::size_t Count(UiCall kind) const { return Events({kind}).size(); }

    // How many operation mutex takings are not yet released.
    int LocksHeld() const {
        return static_cast<int>(Count(UiCall::Lock)) - static_cast<int>(Count(UiCall::Unlock));
    }
    // Whether the main window is enabled: by the last enable or disable recorded, else as it was
    // when the record began (enabled, or disabled after BeginOperation).
    bool MainEnabled() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return MainEnabledLocked();
    }
    // Whether the progress window is open: only after BeginOperation, until it is asked to close.
    bool ProgressOpen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return ProgressOpenLocked();
    }

    // --- A launch's own steps among the calls.

    // Notes a step after the calls recorded so far.
    void Note(const std::string &step) {
        std::lock_guard<std::mutex> lock(mutex_);
        notes_.push_back({events_.size(), step});
    }
    // The calls as Sequence writes them, with the notes in their places.
    std::vector<std::string> Course() const {
        std::vector<std::string> calls = Sequence();
        std::vector<std::pair<std::size_t, std::string>> notes;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            notes = notes_;
        }
        std::vector<std::string> course;
        std::size_t note = 0;
        for (std::size_t i = 0; i <= calls.size(); ++i) {
            for (; note < notes.size() && notes[note].first == i; ++note)
                course.push_back(notes[note].second);
            if (i < calls.size())
                course.push_back(calls[i]);
        }
        return course;
    }
    // Whether the course holds `step`.
    bool Has(const std::string &step) const {
        for (const std::string &s : Course())
            if (s == step)
                return true;
        return false;
    }

    // Called when the progress window is asked to close, before the call is recorded (what a
    // test wants to see at the finish, such as the progress line).
    void OnCloseProgress(std::function<void()> hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        onClose_ = std::move(hook);
    }
    // Called on every amount reported, after it is recorded (a test that stops a transfer when
    // it is partly done).
    void OnProgressAmount(std::function<void(uint64_t, uint64_t)> hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        onAmount_ = std::move(hook);
    }

    // Forgets what was recorded and noted; the script stays. The main window counts as enabled
    // and no progress window as open.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearLocked(true, false);
    }
    // As Clear, for a worker run without its launch: the launch has opened the progress window
    // and disabled the main window.
    void BeginOperation() {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearLocked(false, true);
    }
    // Forgets what was recorded, the script and the hook, as a new recorder.
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearLocked(true, false);
        answers_.clear();
        onClose_ = nullptr;
        onAmount_ = nullptr;
    }

    // Waits until `done` holds for the calls recorded so far, at most `limit`; whether it held.
    bool WaitFor(const std::function<bool(const std::vector<UiEvent> &)> &done,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return recorded_.wait_for(lock, limit, [&] { return done(events_); });
    }
    // Waits until a call of `kind` has been recorded, at most `limit`.
    bool WaitForCall(UiCall kind,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        return WaitFor(
            [kind](const std::vector<UiEvent> &events) {
                for (const UiEvent &e : events)
                    if (e.call == kind)
                        return true;
                return false;
            },
            limit);
    }

    // --- The seam.

    int ShowMessageBox(WindowRef owner, const std::string &text, const std::string &caption,
                       unsigned style) override {
        UiEvent e{
            .call = UiCall::Box, .window = owner, .text = text, .caption = caption, .style = style};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            e.progressOpen = ProgressOpenLocked();
            e.mainEnabled = MainEnabledLocked();
            if ((style & 0xF) != MbOk && !answers_.empty()) {
                e.answer = answers_.front();
                answers_.pop_front();
            }
        }
        if (e.answer == 0)
            e.answer = NullUserInterface::ShowMessageBox(owner, text, caption, style);
        int answer = e.answer;
        Record(std::move(e));
        return answer;
    }
    void SetProgressText(const std::string &text) override {
        Record({.call = UiCall::ProgressText, .text = text});
    }
    void SetProgressSecondLine(const std::string &text) override {
        Record({.call = UiCall::ProgressLine, .text = text});
    }
    void SetProgressAmount(uint64_t done, uint64_t total) override {
        std::function<void(uint64_t, uint64_t)> hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            amounts_.push_back({done, total});
            hook = onAmount_;
        }
        if (hook)
            hook(done, total);
        recorded_.notify_all();
    }
    void CloseProgress() override {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            hook = onClose_;
        }
        if (hook)
            hook();
        Record({.call = UiCall::CloseProgress});
    }
    void RequestRepaint(WindowRef window) override {
        Record({.call = UiCall::Repaint, .window = window});
    }
    void EnableWindow(WindowRef window, bool enable) override {
        Record({.call = UiCall::Enable, .window = window, .enable = enable});
    }
    void Beep() override { Record({.call = UiCall::Beep}); }
    void SetStatusText(int part, const std::string &text) override {
        Record({.call = UiCall::Status, .text = text, .part = part});
    }
    void LockOperation() override { Record({.call = UiCall::Lock}); }
    void UnlockOperation() override { Record({.call = UiCall::Unlock}); }

    // The one-line form Sequence gives a call.
    static std::string Describe(const UiEvent &e) {
        switch (e.call) {
        case UiCall::Box:
            return "box: " + e.text;
        case UiCall::ProgressText:
            return "progress: " + e.text;
        case UiCall::ProgressLine:
            return "progress line: " + e.text;
        case UiCall::CloseProgress:
            return "close progress";
        case UiCall::Repaint:
            return "repaint";
        case UiCall::Enable:
            return e.enable ? "enable" : "disable";
        case UiCall::Beep:
            return "beep";
        case UiCall::Status:
            return "status " + std::to_string(e.part) + ": " + e.text;
        case UiCall::Lock:
            return "lock";
        case UiCall::Unlock:
            return "unlock";
        }
        return "?";
    }

private:
    bool MainEnabledLocked() const {
        for (auto e = events_.rbegin(); e != events_.rend(); ++e)
            if (e->call == UiCall::Enable)
                return e->enable;
        return mainEnabledAtStart_;
    }
    bool ProgressOpenLocked() const {
        if (!progressOpenAtStart_)
            return false;
        for (const UiEvent &e : events_)
            if (e.call == UiCall::CloseProgress)
                return false;
        return true;
    }
    void ClearLocked(bool mainEnabled, bool progressOpen) {
        events_.clear();
        amounts_.clear();
        notes_.clear();
        mainEnabledAtStart_ = mainEnabled;
        progressOpenAtStart_ = progressOpen;
    }
    static bool OfKind(const UiEvent &e, std::initializer_list<UiCall> kinds) {
        for (UiCall k : kinds)
            if (e.call == k)
                return true;
        return false;
    }
    std::vector<std::string> TextsOf(UiCall kind) const {
        std::vector<std::string> texts;
        for (const UiEvent &e : Events({kind}))
            texts.push_back(e.text);
        return texts;
    }
    void Record(UiEvent e) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(std::move(e));
        }
        recorded_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::vector<UiEvent> events_;
    std::vector<std::pair<uint64_t, uint64_t>> amounts_;
    std::vector<std::pair<std::size_t, std::string>> notes_;
    std::deque<int> answers_;
    std::function<void()> onClose_;
    std::function<void(uint64_t, uint64_t)> onAmount_;
    bool mainEnabledAtStart_ = true;
    bool progressOpenAtStart_ = false;
};
