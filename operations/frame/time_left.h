// The time a transfer has left, estimated from the rate it has kept so far, and its text for the
// progress window.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// "About 1 min 20 s left", "About 45 s left", "About 2 h 5 min left": whole seconds up to a
// minute, then minutes and seconds, then hours and minutes.
std::string TimeLeftText(double seconds);

class TimeLeftEstimate {
public:
    // Takes the amount reported at `now` (seconds on any steady clock). An amount that goes back
    // or a new total starts the estimate again: the next range (a bank, a read-back) has begun.
    void Note(uint64_t done, uint64_t total, double now);
    // The seconds left, once enough of the work is done for the rate to mean something (a
    // fiftieth of it, and two seconds); nothing before that.
    std::optional<double> SecondsLeft() const;

private:
    uint64_t total_ = 0;
    uint64_t firstDone_ = 0;
    uint64_t done_ = 0;
    double firstAt_ = 0;
    double at_ = 0;
    bool started_ = false;
};
