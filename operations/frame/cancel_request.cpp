// The cancel request: one flag, set from another thread (or a signal handler) than the one that
// polls it.
#include "operations/frame/cancel_request.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> requested{false};
// Only the worker's thread notes and reads these.
bool honoured = false;
uint64_t honouredAt = 0;
std::atomic<bool (*)()> source{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
} // namespace

void RequestCancel() {
    requested.store(true);
}

bool CancelRequested() {
    if (requested.load())
        return true;
    bool (*other)() = source.load();
    return other != nullptr && other();
}

void SetCancelSource(bool (*from)()) {
    source.store(from);
}

void ClearCancel() {
    requested.store(false);
    honoured = false;
    honouredAt = 0;
}

void NoteCancelHonoured(uint64_t done) {
    honoured = true;
    honouredAt = done;
}

bool CancelHonoured() {
    return honoured;
}

uint64_t CancelHonouredAt() {
    return honouredAt;
}

std::string CancelledMessage(const char *operation, uint64_t done, uint64_t total,
                             const char *leaves) {
    char text[200];
    std::snprintf(text, sizeof text, "%s cancelled after 0x%llX of 0x%llX bytes; %s.", operation,
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                  leaves);
    return text;
}
