// Device search over a catalogue by part of a name.
#include "devices/device_search.h"

#include <algorithm>
#include <cctype>

namespace {
std::string Folded(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Contains(const std::string &text, const std::string &part) {
    return Folded(text).find(Folded(part)) != std::string::npos;
}

// Code page 932 text with its full-width Latin letters and digits (0x824F-0x829A) as ASCII, lower
// case; every other character as it is.
std::string FoldCp932(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // These are the lead bytes of two-byte characters. Their trail byte may fall in the ASCII
        // letter range (0x83 0x41 is one character), so a pair is taken as a whole and never
        // lower-cased byte by byte.
        bool twoBytes = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        // A lead byte that ends the text has no partner and goes through the single-byte path
        // below.
        if (twoBytes && i + 1 < text.size()) {
            unsigned char trail = static_cast<unsigned char>(text[i + 1]);
            // Digits, capitals and small letters are three separate runs, and the codes between
            // them are copied unchanged. Full-width T is 0x82 0x73: 0x73 - 0x60 = 19, which gives
            // 't'.
            if (lead == 0x82 && trail >= 0x4F && trail <= 0x58)
                out += static_cast<char>('0' + (trail - 0x4F));
            else if (lead == 0x82 && trail >= 0x60 && trail <= 0x79)
                out += static_cast<char>('a' + (trail - 0x60));
            else if (lead == 0x82 && trail >= 0x81 && trail <= 0x9A)
                out += static_cast<char>('a' + (trail - 0x81));
            else
                out += text.substr(i, 2);
            ++i;
            continue;
        }
        out += static_cast<char>(std::tolower(lead));
    }
    return out;
}

// UTF-8 text with the full-width forms of ASCII (U+FF01-U+FF5E) as ASCII, lower case.
std::string FoldUtf8(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        if (a == 0xEF && i + 2 < text.size()) {
            unsigned b = static_cast<unsigned char>(text[i + 1]);
            unsigned c = static_cast<unsigned char>(text[i + 2]);
            // Rebuilds the code point from a three-byte sequence. Full-width T is EF BC B4: 0xF000
            // | 0xF00 | 0x34 = 0xFF34, and less 0xFEE0 that is 0x54, 'T'. The marker bits of both
            // following bytes are checked before the result is used.
            unsigned point = 0xF000 | ((b & 0x3F) << 6) | (c & 0x3F);
            if ((b & 0xC0) == 0x80 && (c & 0xC0) == 0x80 && point >= 0xFF01 && point <= 0xFF5E) {
                out += static_cast<char>(std::tolower(static_cast<int>(point - 0xFEE0)));
                i += 2;
                continue;
            }
        }
        out += static_cast<char>(std::tolower(a));
    }
    return out;
}

std::string Trimmed(const std::string &text) {
    std::size_t first = text.find_first_not_of(' ');
    // Only leading spaces go; a text of nothing but spaces becomes empty.
    return first == std::string::npos ? std::string() : text.substr(first);
}
} // namespace

std::vector<DeviceMatch> SearchDevices(const DeviceCatalogue &catalogue, const std::string &text) {
    std::vector<DeviceMatch> found;
    for (int maker = 0; maker < catalogue.makerCount; ++maker)
        for (int size = 0; size < catalogue.sizeCount; ++size) {
            std::vector<std::string> entries = CellEntries(catalogue, maker, size);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                DeviceEntryParts parts = SplitDeviceEntry(entries[i]);
                // Only the name part is compared, so text found in an entry's type or code is no
                // match. Skipped entries still advance i, which keeps the stored device position
                // that of the full cell list.
                if (!Contains(parts.name, text))
                    continue;
                found.push_back({maker, size, static_cast<int>(i), catalogue.makers[maker],
                                 catalogue.sizes[size], parts});
            }
        }
    return found;
}

bool MakerMatches(const std::string &makerCp932, const std::string &typed) {
    // The two sides arrive in different encodings, so each has its own fold, and they meet where
    // both have become ASCII.
    return FoldCp932(Trimmed(makerCp932)).find(FoldUtf8(typed)) != std::string::npos;
}

std::vector<DeviceMatch> FindDevice(const DeviceCatalogue &catalogue, const std::string &name,
                                    const std::string &maker) {
    std::vector<DeviceMatch> found = SearchDevices(catalogue, name);
    // The maker filter runs before the exact names are picked; otherwise an exact name from
    // another maker would hide the partial matches of the maker asked for.
    if (!maker.empty())
        std::erase_if(found,
                      [&](const DeviceMatch &m) { return !MakerMatches(m.makerName, maker); });
    std::vector<DeviceMatch> exact;
    // With entries 27C64 and 27C64A, "27c64" picks only the first, while "27c6" has no exact entry
    // and keeps both.
    std::copy_if(found.begin(), found.end(), std::back_inserter(exact),
                 [&](const DeviceMatch &m) { return Folded(m.parts.name) == Folded(name); });
    std::vector<DeviceMatch> &chosen = exact.empty() ? found : exact;
    // A catalogue that lists one device twice (same maker, name, type and code) offers one choice.
    std::vector<DeviceMatch> unique;
    for (const DeviceMatch &m : chosen)
        if (std::none_of(unique.begin(), unique.end(), [&](const DeviceMatch &u) {
                // Positions and size label are not compared, so a device listed under two sizes
                // keeps the position of its first listing.
                return u.makerName == m.makerName && u.parts.name == m.parts.name &&
                       u.parts.type == m.parts.type && u.parts.code == m.parts.code;
            }))
            unique.push_back(m);
    return unique;
}
