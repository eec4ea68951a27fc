// Reading the catalogues: which one a model uses, the lists of a cell, and an entry's parts.
#include "devices/device_catalogue.h"

#include "link/hex_text.h"

// Picks a model's constant catalogue, copies its label lists, and turns a maker and size position
// into entry texts that SplitDeviceEntry takes apart. The catalogue functions return copies of the
// texts, so callers may change them freely.
const DeviceCatalogue &CatalogueForModel(int model) {
    if (model == 33)
        return Quorvel33Catalogue;
    if (model == 22)
        return Quorvel22Catalogue;
    return Quorvel11Catalogue;
}

std::vector<std::string> CatalogueMakers(const DeviceCatalogue &catalogue) {
    return {catalogue.makers, catalogue.makers + catalogue.makerCount};
}

std::vector<std::string> CatalogueSizes(const DeviceCatalogue &catalogue) {
    return {catalogue.sizes, catalogue.sizes + catalogue.sizeCount};
}

std::vector<std::string> CellEntries(const DeviceCatalogue &catalogue, int maker, int size) {
    std::vector<std::string> entries;
    if (maker < 0 || maker >= catalogue.makerCount || size < 0 || size >= catalogue.sizeCount)
        return entries;
    // The cells lie maker by maker in one flat array: with 7 sizes, maker 2 and size 3 give cell 2
    // * 7 + 3 = 17.
    const DeviceCell &cell = catalogue.cells[maker * catalogue.sizeCount + size];
    // The slot limit is tested first because a cell with all its slots filled has no null to stop
    // at.
    for (int slot = 0; slot < CellSlots && cell[slot] != nullptr; ++slot)
        entries.emplace_back(cell[slot]);
    return entries;
}

DeviceEntryParts SplitDeviceEntry(const std::string &entry) {
    DeviceEntryParts parts;
    std::size_t first = entry.find(':');
    parts.name = entry.substr(0, first);
    if (first == std::string::npos)
        return parts;
    std::size_t second = entry.find(':', first + 1);
    // For "2764:EP:01" the colons are at 4 and 7, so the type is 7 - 4 - 1 = 2 characters; without
    // a second colon, npos takes the rest.
    parts.type = entry.substr(first + 1, second == std::string::npos ? second : second - first - 1);
    if (second == std::string::npos)
        return parts;
    // Two characters, the terminator included, so a one-digit code reads as its own value.
    char code[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 2 && second + 1 + i < entry.size(); ++i)
        code[i] = entry[second + 1 + i];
    parts.code = HexToByte(code, 2);
    return parts;
}
