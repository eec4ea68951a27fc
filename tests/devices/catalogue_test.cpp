// The three device catalogues against their printed lists, and the catalogue reading functions.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "devices/device_catalogue.h"

namespace {
// The printed list of one model, one line per non-empty cell: maker|size label|entries.
std::vector<std::string> PrintedList(int model) {
    // If the file can't be opened, the loop below reads nothing and the list comes back empty, so
    // the caller has to check for that before comparing.
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/devices/fixtures/catalogue_" +
                     std::to_string(model) + ".txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

// Turns a catalogue label into the name the fixtures use. Ordinary labels only lose their leading
// blank, so " FUJITSU" becomes "FUJITSU". An empty label would make substr throw.
std::string PrintedMaker(const std::string &maker) {
    // The full-width label is Shift-JIS bytes; the fixture spells it in ASCII, under a name that
    // stays distinct from the plain "TI" of another catalogue.
    if (maker == " \x82\x73\x82\x68") // " ＴＩ"
        return "TI-fullwidth";
    return maker.substr(1);
}

// Renders the catalogue in the fixture's line format, maker by maker and by size within each
// maker. The fixtures must keep that order, since the lists are compared element by element.
std::vector<std::string> CatalogueAsList(const DeviceCatalogue &c) {
    std::vector<std::string> lines;
    for (int m = 0; m < c.makerCount; ++m)
        for (int s = 0; s < c.sizeCount; ++s) {
            std::vector<std::string> entries = CellEntries(c, m, s);
            if (entries.empty())
                continue;
            std::string line = PrintedMaker(c.makers[m]) + "|" + c.sizes[s] + "|";
            for (std::size_t i = 0; i < entries.size(); ++i)
                line += (i ? "," : "") + entries[i];
            lines.push_back(line);
        }
    return lines;
}

// Counts listings, not distinct devices: an entry that stands twice in a cell counts twice.
int EntryCount(const DeviceCatalogue &c) {
    int n = 0;
    for (int m = 0; m < c.makerCount; ++m)
        for (int s = 0; s < c.sizeCount; ++s)
            n += static_cast<int>(CellEntries(c, m, s).size());
    return n;
}

// The expected dimensions of one catalogue. rows is the height of the cell table and may exceed
// makers: the Quorvel-22 has 12 rows of 11 sizes, 132 cells, of which the 10 makers use the first
// 110.
struct ModelShape {
    const DeviceCatalogue *catalogue;
    int model;
    int makers;
    int sizes;
    int rows;
    int entries;
    // Length in bytes of each size label, padding blanks included; " 64KWord(  1MBit)" has 17.
    std::size_t labelWidth;
};

const ModelShape Shapes[] = {
    {&Quorvel33Catalogue, 33, 15, 14, 15, 180, 18},
    {&Quorvel22Catalogue, 22, 10, 11, 12, 171, 18},
    {&Quorvel11Catalogue, 11, 6, 7, 6, 70, 17},
};
} // namespace

TEST(Catalogue, MatchesThePrintedListCellByCell) {
    for (const ModelShape &shape : Shapes) {
        SCOPED_TRACE(shape.model);
        std::vector<std::string> printed = PrintedList(shape.model);
        // Stops at a missing or empty fixture, which would otherwise show up as a difference in
        // the whole catalogue.
        ASSERT_FALSE(printed.empty());
        EXPECT_EQ(CatalogueAsList(*shape.catalogue), printed);
    }
}

TEST(Catalogue, ShapesCountsAndLabels) {
    for (const ModelShape &shape : Shapes) {
        SCOPED_TRACE(shape.model);
        const DeviceCatalogue &c = *shape.catalogue;
        EXPECT_EQ(c.model, shape.model);
        EXPECT_EQ(c.makerCount, shape.makers);
        EXPECT_EQ(c.sizeCount, shape.sizes);
        EXPECT_EQ(c.makerRows, shape.rows);
        EXPECT_EQ(EntryCount(c), shape.entries);
        for (const std::string &maker : CatalogueMakers(c)) {
            // Must stop the test, because maker[1] is read below. Exactly one leading blank is
            // required; PrintedMaker cuts off one character and relies on it.
            ASSERT_GE(maker.size(), 2u);
            EXPECT_EQ(maker[0], ' ') << maker;
            EXPECT_NE(maker[1], ' ') << maker;
        }
        for (const std::string &size : CatalogueSizes(c))
            EXPECT_EQ(size.size(), shape.labelWidth) << "[" << size << "]";
        // No cell is full: every one, the unused rows included, ends with an empty tenth slot.
        for (int cell = 0; cell < c.makerRows * c.sizeCount; ++cell)
            EXPECT_EQ(c.cells[cell][CellSlots - 1], nullptr) << cell;
        // The unused rows of the Quorvel-22 table hold nothing.
        for (int cell = c.makerCount * c.sizeCount; cell < c.makerRows * c.sizeCount; ++cell)
            EXPECT_EQ(c.cells[cell][0], nullptr) << cell;
    }
}

TEST(Catalogue, EveryEntryHasANameATypeAndAOneOrTwoDigitCode) {
    for (const ModelShape &shape : Shapes)
        for (int m = 0; m < shape.makers; ++m)
            for (int s = 0; s < shape.sizes; ++s)
                for (const std::string &entry : CellEntries(*shape.catalogue, m, s)) {
                    // For "Am27C256:EP:23", a is 8 and b is 11, giving type "EP" and code "23".
                    // With no colon at all, a + 1 wraps to 0 and b is npos too, so the one
                    // assertion on b covers both separators.
                    std::size_t a = entry.find(':');
                    std::size_t b = entry.find(':', a + 1);
                    ASSERT_NE(b, std::string::npos) << entry;
                    EXPECT_GT(a, 0u) << entry;
                    std::string type = entry.substr(a + 1, b - a - 1);
                    EXPECT_TRUE(type == "EP" || type == "EE" || type == "FE") << entry;
                    std::string code = entry.substr(b + 1);
                    EXPECT_TRUE(code.size() == 1 || code.size() == 2) << entry;
                    // Upper-case hexadecimal only; a third colon in an entry would also be caught
                    // here.
                    EXPECT_EQ(code.find_first_not_of("0123456789ABCDEF"), std::string::npos)
                        << entry;
                    if (shape.model == 11) {
                        EXPECT_EQ(type, "EP") << entry;
                        EXPECT_EQ(code.size(), 2u) << entry;
                    }
                }
}

// Positions matter as much as spelling, because CellEntries addresses makers and sizes by index.
TEST(Catalogue, MakersInOrderWithTheFullWidthTi) {
    EXPECT_EQ(CatalogueMakers(Quorvel22Catalogue)[7], " \x82\x73\x82\x68"); // " ＴＩ"
    EXPECT_EQ(CatalogueMakers(Quorvel33Catalogue)[10], " TI");
    EXPECT_EQ(CatalogueMakers(Quorvel33Catalogue).back(), " Others");
    EXPECT_EQ(CatalogueMakers(Quorvel11Catalogue).front(), " FUJITSU");
    EXPECT_EQ(CatalogueMakers(Quorvel11Catalogue).back(), " MITSUBISHI");
    EXPECT_EQ(CatalogueSizes(Quorvel11Catalogue).back(), " 64KWord(  1MBit)");
    EXPECT_EQ(CatalogueSizes(Quorvel33Catalogue)[8], "1024KByte(  8Mbit)");
    EXPECT_EQ(CatalogueSizes(Quorvel22Catalogue).back(), " 256KWord(  4Mbit)");
}

TEST(Catalogue, CellsEmptyDuplicatedLargestAndOutside) {
    EXPECT_TRUE(CellEntries(Quorvel33Catalogue, 0, 0).empty()); // AMD 4KByte
    // Size 8 is a listed label whose column is empty for every maker.
    for (int m = 0; m < Quorvel33Catalogue.makerCount; ++m)
        EXPECT_TRUE(CellEntries(Quorvel33Catalogue, m, 8).empty()) << m; // 1024KByte

    // TOSHIBA 32KByte lists TMM27256 first and fifth, on both catalogues.
    for (auto [catalogue, maker] : {std::pair{&Quorvel33Catalogue, 11}, {&Quorvel22Catalogue, 8}}) {
        std::vector<std::string> cell = CellEntries(*catalogue, maker, 3);
        // Guards cell[4]. The repeated entry must be kept, as dropping it would shift later
        // positions and change the entry count.
        ASSERT_EQ(cell.size(), 5u);
        EXPECT_EQ(cell[0], "TMM27256:EP:21");
        EXPECT_EQ(cell[4], "TMM27256:EP:21");
    }

    std::vector<std::string> others = CellEntries(Quorvel22Catalogue, 9, 5);
    // Nine is the most a cell can hold, its tenth slot being the empty one that ends it.
    ASSERT_EQ(others.size(), 9u);
    EXPECT_EQ(others.front(), "AT29C010:FE:D1");
    EXPECT_EQ(others.back(), "WS57C010F:EP:43");

    // Valid makers are 0 to 9 and sizes 0 to 10. Rows 10 and 11 exist in the table but belong to
    // no maker, and 15 lies past its end. Cells are stored row by row, so an unchecked size 11 of
    // maker 0 would land on the first cell of maker 1.
    const int outside[][2] = {{-1, 0}, {0, -1}, {10, 0}, {11, 0}, {0, 11}, {15, 0}};
    for (const auto &p : outside)
        EXPECT_TRUE(CellEntries(Quorvel22Catalogue, p[0], p[1]).empty()) << p[0] << "," << p[1];
    // One past the last maker, then one past the last size.
    EXPECT_TRUE(CellEntries(Quorvel11Catalogue, 6, 0).empty());
    EXPECT_TRUE(CellEntries(Quorvel11Catalogue, 0, 7).empty());
}

// Compares addresses, so the very catalogue object must come back, not an equal copy. Any model
// tried other than 33 and 22, zero and negative included, falls back to the Quorvel-11.
TEST(Catalogue, ChosenByModel) {
    EXPECT_EQ(&CatalogueForModel(33), &Quorvel33Catalogue);
    EXPECT_EQ(&CatalogueForModel(22), &Quorvel22Catalogue);
    for (int model : {11, 0, 44, -1})
        EXPECT_EQ(&CatalogueForModel(model), &Quorvel11Catalogue) << model;
}

// The code is read as hexadecimal with one or two digits: "23" gives 0x23, and "E" gives 0x0E just
// as "0E" would. Names may begin with a digit or contain parentheses.
TEST(Catalogue, EntrySplit) {
    struct Case {
        const char *entry;
        const char *name;
        const char *type;
        uint8_t code;
    } cases[] = {
        {"Am27C256:EP:23", "Am27C256", "EP", 0x23},
        {"MBM28C64:EE:E", "MBM28C64", "EE", 0x0E},
        {"KM28C64:EE:0F", "KM28C64", "EE", 0x0F},
        {"2764:EP:01", "2764", "EP", 0x01},
        {"Am2764:EP:1", "Am2764", "EP", 0x01},
        {"AT29C010:FE:D1", "AT29C010", "FE", 0xD1},
        {"(P)HN58C1001P:EE:4A", "(P)HN58C1001P", "EE", 0x4A},
        {"HN27C4000:EP:A4", "HN27C4000", "EP", 0xA4},
    };
    for (const Case &c : cases) {
        DeviceEntryParts parts = SplitDeviceEntry(c.entry);
        EXPECT_EQ(parts.name, c.name);
        EXPECT_EQ(parts.type, c.type);
        EXPECT_EQ(parts.code, c.code) << c.entry;
    }
}
