// printf-style output through the console seam, the same on every platform.
#include <cstdarg>

#include "platform/console.h"

void PrintText(FILE *stream, const char *format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    // The result is the full length without the terminator, even when cut: 511 characters fit, 512
    // take the second pass.
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        WriteText(stream, std::string(small, static_cast<std::size_t>(n)));
        return;
    }
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    // The first pass used up the argument list, so it must be started again.
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(static_cast<std::size_t>(n));
    WriteText(stream, text);
}
