// The format table's lookups: the guess by first byte, the command-line names and extensions,
// and what an unknown format gets.
#include "file_test_support.h"

namespace {
// The match is on the exact byte, so a small 's' is not taken for a Motorola record. Whatever is
// not one of the three record marks counts as binary.
TEST(FormatTable, FirstByteGuess) {
    const std::pair<int, int> cases[] = {{':', FormatIntelHex},  {'S', FormatMotorolaS},
                                         {'/', FormatTektronix}, {'s', FormatBinary},
                                         {0, FormatBinary},      {0xFF, FormatBinary}};
    for (auto [first, format] : cases)
        EXPECT_EQ(GuessFileFormat(first), format) << first;
}

// Words that stand for one format (0: for none).
struct Words {
    int format;
    std::vector<std::string> words;
};

// The guess passes over what editors put before the first record, and only that.
TEST(FormatTable, GuessFromTheFileStart) {
    // A byte order mark, spaces, tabs and line ends are skipped, then the next byte decides. In
    // the fourth case that byte is 'S'. A byte order mark cut to two bytes is not skipped, and a
    // file of nothing but line ends has no deciding byte; both are binary.
    const std::pair<std::string, int> cases[] = {
        {":00000001FF", FormatIntelHex},
        {"\xEF\xBB\xBF:00000001FF", FormatIntelHex},
        {"\r\n\r\n:00000001FF", FormatIntelHex},
        {"\xEF\xBB\xBF\n  \t\r\nS9030000FC", FormatMotorolaS},
        {"\n/0000000000", FormatTektronix},
        {"hello", FormatBinary},
        {"\xEF\xBB\xBFhello", FormatBinary},
        {"\r\n\x01\x02", FormatBinary},
        {"\xEF\xBB", FormatBinary},
        {"\n\n", FormatBinary},
    };
    for (const auto &[start, format] : cases)
        EXPECT_EQ(GuessFileStart(reinterpret_cast<const uint8_t *>(start.data()), start.size()),
                  format)
            << start;
}

// This lookup is narrower than FormatFromExtension below: "a.s" and "a.h86" give 0 here but name a
// format there. Case is ignored, and only the last extension of the last path component counts, so
// "a.hex/b" and "a.hex.bak" give 0.
TEST(FormatTable, TextExtensionsAndHowAFileStarts) {
    const Words cases[] = {
        {FormatIntelHex, {"a.hex", "a.IHX", "d/a.ihex"}},
        {FormatMotorolaS, {"a.mot", "a.s19", "a.S28", "a.s37", "a.srec", "a.sx"}},
        {FormatTektronix, {"a.tek"}},
        {0, {"a.bin", "a.txt", "a.s", "a.h86", "a", "a.hex/b", "a.hex.bak"}},
    };
    for (const Words &c : cases)
        for (const std::string &path : c.words)
            EXPECT_EQ(ExtensionTextFormat(path), c.format) << path;
    auto start = [](const std::string &bytes) {
        return FileStartText(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    };
    EXPECT_EQ(start("hello"), "\"hello\"");
    // The quoted text leaves out the byte order mark and stops at the first line end.
    EXPECT_EQ(start("\xEF\xBB\xBFhello\r\nworld"), "\"hello\"");
    // Of these 19 characters 16 are shown, and the dots mark the cut.
    EXPECT_EQ(start("0123456789abcdefXYZ"), "\"0123456789abcdef...\"");
    // Unprintable content is listed as hex, eight of the ten bytes here. The literal is split
    // because "\x7FE" would read as one escape, and the length is given because the zero bytes
    // would otherwise end the string.
    EXPECT_EQ(start(std::string("\x7F"
                                "ELF\x02\x01\x01\x00\x00\x00",
                                10)),
              "bytes 7F 45 4C 46 02 01 01 00");
}

// The whole name has to match, in any case: "he" and "hexx" fail although "hex" is known. File
// extensions such as "s19" are not names.
TEST(FormatTable, CommandLineNames) {
    const Words cases[] = {
        {FormatIntelHex, {"ihex", "Intel", "HEX", "i"}},
        {FormatMotorolaS, {"srec", "motorola", "S", "mot", "m"}},
        {FormatTektronix, {"tek", "Tektronix", "t"}},
        {FormatBinary, {"bin", "binary", "RAW", "b"}},
        {0, {"", "elf", "ihex srec", "he", "hexx", "s19"}},
    };
    for (const Words &c : cases)
        for (const std::string &name : c.words)
            EXPECT_EQ(FormatFromName(name), c.format) << '"' << name << '"';
}

// With no known extension the answer is binary and not 0, so an output path always gets a format
// in these cases. A dot in a folder name is ignored behind either kind of slash.
TEST(FormatTable, OutputExtensions) {
    const Words cases[] = {
        {FormatIntelHex, {"out.hex", "out.IHX", "a/out.ihex", "out.h86"}},
        {FormatMotorolaS,
         {"out.s", "out.srec", "out.s19", "out.S28", "out.s37", "out.mot", "out.mhx", "out.sx"}},
        {FormatTektronix, {"out.tek", "out.tex"}},
        {FormatBinary,
         {"out.bin", "out.dat", "out", "out.", "dir.hex/out", "dir.s\\out", "x.hex.bak"}},
    };
    for (const Words &c : cases)
        for (const std::string &path : c.words)
            EXPECT_EQ(FormatFromExtension(path), c.format) << path;
}

TEST(FormatTable, TitlesAndUnknownFormats) {
    EXPECT_STREQ(FormatTitle(FormatIntelHex), "Intel HEX");
    EXPECT_STREQ(FormatTitle(FormatMotorolaS), "Motorola S");
    EXPECT_STREQ(FormatTitle(FormatTektronix), "Tektronix hex");
    EXPECT_STREQ(FormatTitle(FormatBinary), "Binary");
    // The values lie outside the table on both sides. The title is still printable text, but
    // FindFileFormat returns null, so its result must be checked before use.
    for (int format : {NoFileFormat, FileFormatCount + 1, -1}) {
        EXPECT_STREQ(FormatTitle(format), "unknown");
        EXPECT_EQ(FindFileFormat(format), nullptr);
        // The source holds a well-formed Intel HEX end record, so the 0 from RunReader comes from
        // the format number and not from bad input.
        ByteSource source(std::string(":00000001FF\r\n"));
        LoadReport report;
        EXPECT_EQ(RunReader(format, nullptr, source, report), 0);
        EXPECT_EQ(report.complete, 0);
        std::string out;
        ByteSink sink(out);
        EXPECT_EQ(RunWriter(format, nullptr, sink), 0);
    }
}
} // namespace
