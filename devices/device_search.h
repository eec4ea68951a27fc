// Finding catalogue devices by name, as a user types one: an exact name (case-insensitive) picks
// its entries, otherwise every entry whose name contains the text does. The positions found are
// the maker, size and device positions the selection dialog would have been left at.
#pragma once
#include <string>
#include <vector>

#include "devices/device_catalogue.h"

struct DeviceMatch {
    int maker = 0;
    int size = 0;
    int device = 0;
    std::string makerName; // with its leading space, as the catalogue holds it
    std::string sizeLabel;
    DeviceEntryParts parts;
};

// Every entry of `catalogue` whose name contains `text` (case-insensitive; an empty text matches
// all), in catalogue order: maker by maker, size by size.
std::vector<DeviceMatch> SearchDevices(const DeviceCatalogue &catalogue, const std::string &text);

// The entries named exactly `name` (case-insensitive) when there are any, else those containing
// it. `maker`, when not empty, keeps only the makers whose name (without its leading space)
// contains it, case-insensitive. A device the catalogue lists twice is found once.
// Whether the catalogue's maker name `makerCp932` contains `typed` (UTF-8, as a user types it), in
// any case, full-width letters and digits ("ＴＩ", as one catalogue spells TI) counting as their
// ASCII ones on either side.
bool MakerMatches(const std::string &makerCp932, const std::string &typed);
std::vector<DeviceMatch> FindDevice(const DeviceCatalogue &catalogue, const std::string &name,
                                    const std::string &maker);
