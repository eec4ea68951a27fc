// The built-in device catalogues: makers, sizes and the device entries of every maker and size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A cell of a catalogue holds at most this many entries; its list ends at the first empty slot.
inline constexpr int CellSlots = 10;
using DeviceCell = const char *[CellSlots];

// One model's catalogue: constant data, never changed at run time.
struct DeviceCatalogue {
    int model;                 // 33, 22 or 11
    const char *const *makers; // each with its leading space
    int makerCount;
    const char *const *sizes; // right-aligned labels, the same for every maker
    int sizeCount;
    const DeviceCell *cells; // [maker row][size], makerRows x sizeCount
    int makerRows;           // rows the table has room for (at least makerCount)
};

extern const DeviceCatalogue Quorvel33Catalogue;
extern const DeviceCatalogue Quorvel22Catalogue;
extern const DeviceCatalogue Quorvel11Catalogue;

// 33 and 22 have their own catalogues; every other model value gets the Quorvel-11 one.
const DeviceCatalogue &CatalogueForModel(int model);

std::vector<std::string> CatalogueMakers(const DeviceCatalogue &catalogue);
std::vector<std::string> CatalogueSizes(const DeviceCatalogue &catalogue);
// The DeviceEntry texts of one cell in order, up to its first empty slot; none for a position
// outside the maker or size list.
std::vector<std::string> CellEntries(const DeviceCatalogue &catalogue, int maker, int size);

// A DeviceEntry NAME:TYPE:CODE taken apart; the code is read as two hexadecimal characters, so
// "E" is 0x0E and "0F" is 0x0F.
struct DeviceEntryParts {
    std::string name;
    std::string type;
    uint8_t code = 0;
};
DeviceEntryParts SplitDeviceEntry(const std::string &entry);
