// Device search over a catalogue by part of a name.
#include "devices/device_search.h"

#include <algorithm>
#include <cctype>

namespace {
// Searches a catalogue by walking its cells, splitting each entry and comparing case-folded names.
// FindDevice starts from SearchDevices' matches, filters them by maker, prefers exact names and
// then drops repeats. Nothing is kept between calls, and both return matches in catalogue order.
std::string Folded(std::string text) {
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Contains(const std::string &text, const std::string &part) {
    return Folded(text).find(Folded(part)) != std::string::npos;
}

std::string Trimmed(const std::string &text) {
    std::size_t first = text.find_first_not_of(' ');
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
                if (!Contains(parts.name, text))
                    continue;
                // The index within the cell is kept as the device position, so maker, size and
                // device together lead back to this entry.
                found.push_back({maker, size, static_cast<int>(i), catalogue.makers[maker],
                                 catalogue.sizes[size], parts});
            }
        }
    return found;
}

std::vector<DeviceMatch> FindDevice(const DeviceCatalogue &catalogue, const std::string &name,
                                    const std::string &maker) {
    std::vector<DeviceMatch> found = SearchDevices(catalogue, name);
    // The maker filter has to come before the exact-name test; otherwise another maker's exact
    // match would hide the partial matches of the maker asked for.
    if (!maker.empty())
        std::erase_if(found,
                      [&](const DeviceMatch &m) { return !Contains(Trimmed(m.makerName), maker); });
    std::vector<DeviceMatch> exact;
    // In the Quorvel-11 catalogue "27256" finds Intel's entry alone, although "HN27256" contains
    // it too; "2725" equals no name, so all the partial matches stay.
    std::copy_if(found.begin(), found.end(), std::back_inserter(exact),
                 [&](const DeviceMatch &m) { return Folded(m.parts.name) == Folded(name); });
    std::vector<DeviceMatch> &chosen = exact.empty() ? found : exact;
    // A catalogue that lists one device twice (same maker, name, type and code) offers one choice.
    std::vector<DeviceMatch> unique;
    // The size is not compared: a device listed under two sizes is kept once, at its first
    // position.
    for (const DeviceMatch &m : chosen)
        if (std::none_of(unique.begin(), unique.end(), [&](const DeviceMatch &u) {
                return u.makerName == m.makerName && u.parts.name == m.parts.name &&
                       u.parts.type == m.parts.type && u.parts.code == m.parts.code;
            }))
            unique.push_back(m);
    return unique;
}
