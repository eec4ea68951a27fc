// Time left of a transfer.
#include "operations/frame/time_left.h"

#include <cmath>
#include <cstdio>

// Estimates the time left from the average rate since the current run began, and words it. Note
// keeps the run's first and latest amounts, and SecondsLeft extrapolates from the two.
// TimeLeftText shows at least one second.
std::string TimeLeftText(double seconds) {
    const long s = seconds < 1 ? 1 : static_cast<long>(std::lround(seconds));
    char text[48];
    if (s < 60)
        std::snprintf(text, sizeof text, "About %ld s left", s);
    else if (s < 3600)
        std::snprintf(text, sizeof text, "About %ld min %ld s left", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "About %ld h %ld min left", s / 3600, s / 60 % 60);
    return text;
}

void TimeLeftEstimate::Note(uint64_t done, uint64_t total, double now) {
    if (!started_ || total != total_ || done < done_) {
        started_ = true;
        total_ = total;
        firstDone_ = done;
        firstAt_ = now;
    }
    done_ = done;
    at_ = now;
}

std::optional<double> TimeLeftEstimate::SecondsLeft() const {
    if (!started_ || total_ == 0 || done_ >= total_)
        return std::nullopt;
    const uint64_t moved = done_ - firstDone_;
    const double elapsed = at_ - firstAt_;
    // The zero test matters for totals under 50, where total_ / 50 is 0 and the division below
    // would have no divisor.
    if (moved == 0 || moved < total_ / 50 || elapsed < 2)
        return std::nullopt;
    // With 200 of 1000 moved in 10 s, 800 * 10 / 200 gives 40 s.
    return static_cast<double>(total_ - done_) * elapsed / static_cast<double>(moved);
}
