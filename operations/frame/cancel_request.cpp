// The cancel request: one flag, set from another thread (or a signal handler) than the one that
// polls it.
#include "operations/frame/cancel_request.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> requested{false};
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
}

std::string CancelledMessage(const char *operation, uint64_t done, uint64_t total,
                             const char *leaves) {
    char text[200];
    std::snprintf(text, sizeof text, "%s cancelled after 0x%llX of 0x%llX bytes; %s.", operation,
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                  leaves);
    return text;
}
