// Command-line names of the data file formats.
#include "cli/format_names.h"

#include <cctype>

#include "files/transfer_state.h"

namespace {
// Both lookups compare against lower-case lists, so "HEX" and "Hex" have to become "hex" first.
// The unsigned char cast keeps bytes above 0x7F within what tolower accepts.
std::string Lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

int FormatFromName(const std::string &name) {
    std::string n = Lower(name);
    if (n == "ihex" || n == "intel" || n == "hex" || n == "i")
        return FormatIntelHex;
    if (n == "srec" || n == "motorola" || n == "s" || n == "mot" || n == "m")
        return FormatMotorolaS;
    if (n == "tek" || n == "tektronix" || n == "t")
        return FormatTektronix;
    if (n == "bin" || n == "binary" || n == "raw" || n == "b")
        return FormatBinary;
    return 0;
}

int FormatFromExtension(const std::string &path) {
    std::size_t slash = path.find_last_of("/\\");
    std::size_t dot = path.rfind('.');
    // A dot in front of the last separator belongs to a directory: in "out.d/chip" the dot is at 3
    // and the slash at 5, so the file has no extension and is taken as Binary.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return FormatBinary;
    // Only the part after the last dot counts, so "chip.old.hex" is Intel HEX; a name ending in a
    // dot has an empty extension and falls through to Binary.
    std::string ext = Lower(path.substr(dot + 1));
    if (ext == "hex" || ext == "ihx" || ext == "ihex" || ext == "h86")
        return FormatIntelHex;
    if (ext == "s" || ext == "srec" || ext == "s19" || ext == "s28" || ext == "s37" ||
        ext == "mot" || ext == "mhx" || ext == "sx")
        return FormatMotorolaS;
    if (ext == "tek" || ext == "tex")
        return FormatTektronix;
    return FormatBinary;
}

// Returns string literals, which the caller must not free; a number outside the four formats, 0
// included, gives "unknown".
const char *FormatTitle(int format) {
    switch (format) {
    case FormatIntelHex:
        return "Intel HEX";
    case FormatMotorolaS:
        return "Motorola S";
    case FormatTektronix:
        return "Tektronix hex";
    case FormatBinary:
        return "Binary";
    default:
        return "unknown";
    }
}
