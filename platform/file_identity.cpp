// The comparison of file identities, the same whichever system took them.
#include "platform/file_identity.h"

bool SameFileIdentity(const std::string &a, const std::string &b) {
    // Must precede the equality test, or two empty identities would count as one file.
    if (a.empty() || b.empty()) {
        return false;
    }
    if (a == b) {
        return true;
    }
    const std::size_t colonA = a.find(':'), colonB = b.find(':');
    if (colonA == std::string::npos || colonB == std::string::npos) {
        return false;
    }
    // The tails compared include the colon: "?:42" matches "8:42", while "7:42" does not, since
    // neither device is "?".
    const bool unknown = a.compare(0, colonA, "?") == 0 || b.compare(0, colonB, "?") == 0;
    return unknown && a.compare(colonA, std::string::npos, b, colonB, std::string::npos) == 0;
}
