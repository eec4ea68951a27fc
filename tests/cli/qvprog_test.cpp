// qvprog run as a user runs it: help, conversions between the four formats with the load mapping
// and save range, and the errors and exit codes for what it cannot read or write.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_formats.h"
#include "files/format_words.h"
#include "tests/cli/qvprog_run.h"
#include "tests/support/test_files.h"

namespace {
// The tool's whole say, standard output then standard error, as these tests read it.
struct RunResult {
    int code;
    std::string out;
};

RunResult Said(const std::string &arguments) {
    Outcome run = Qvprog(arguments);
    return {run.code, run.out + run.err};
}

bool Exists(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

class QvprogTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = std::string(QV_BINARY_DIR) + "/tests/cli/scratch/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    }
    std::string P(const std::string &name) const { return dir + "/" + name; }
};

TEST_F(QvprogTest, Help) {
    RunResult top = Said("--help");
    EXPECT_EQ(top.code, 0);
    EXPECT_NE(top.out.find("convert"), std::string::npos);
    RunResult convert = Said("convert --help");
    EXPECT_EQ(convert.code, 0);
    for (const char *option : {"--input-format", "--output-format", "--offset", "--buffer-start",
                               "--range", "--yes", "--crop"})
        EXPECT_NE(convert.out.find(option), std::string::npos) << option;
    EXPECT_EQ(Said("help convert").out, convert.out);
    EXPECT_EQ(Said("").code, 2);
    EXPECT_EQ(Said("frobnicate").code, 2);
}

TEST_F(QvprogTest, ConvertsTheExampleByteIntoEveryFormat) {
    WriteWholeFile(P("in.s"), "S20500010012E7\r\nS804000000FB\r\n\x1A");
    struct Case {
        const char *output;
        const char *extra;
        std::string expected;
    };
    const Case cases[] = {
        {"out.hex", "", ":0101000012EC\r\n:00000001FF\r\n\x1A"},
        {"out.s19", "", "S20500010012E7\r\nS804000000FB\r\n\x1A"},
        {"out.tek", "", "/010001021203\r\n"},
        {"out.bin", "", "\x12"},
        {"out.dat", "-O ihex", ":0101000012EC\r\n:00000001FF\r\n\x1A"},
        {"out2.hex", "--output-format=tek", "/010001021203\r\n"},
        {"out3.bin", "-r 0FF:101", std::string("\xFF\x12\xFF")},
    };
    for (const Case &c : cases) {
        RunResult run =
            Said(std::string("convert ") + c.extra + " " + P("in.s") + " " + P(c.output));
        EXPECT_EQ(run.code, 0) << c.output << ": " << run.out;
        EXPECT_EQ(ReadWholeFile(P(c.output)), c.expected) << c.output;
    }
}

// Every format of the table is reached by its own name, by each alias and by each output
// extension, and the help names them all, within the help's width.
TEST_F(QvprogTest, EveryFormatByItsNamesAndExtensions) {
    WriteWholeFile(P("in.s"), "S20500010012E7\r\nS804000000FB\r\n\x1A");
    const std::string help = Said("convert --help").out + Said("read --help").out;
    std::istringstream lines(Said("convert --help").out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 88u) << line;
    auto words = [](const char *list) {
        std::istringstream in(list);
        std::vector<std::string> out;
        for (std::string word; in >> word;)
            out.push_back(word);
        return out;
    };
    for (const FileFormatEntry &entry : FileFormats) {
        SCOPED_TRACE(entry.name);
        RunResult run = Said(std::string("convert -O ") + entry.name + " " + P("in.s") + " " +
                             P(std::string("by-name.") + entry.name));
        ASSERT_EQ(run.code, 0) << run.out;
        const std::string expected = ReadWholeFile(P(std::string("by-name.") + entry.name));
        for (const std::string &alias : words(entry.aliases)) {
            run = Said("convert -O " + alias + " " + P("in.s") + " " + P("by-alias." + alias));
            EXPECT_EQ(run.code, 0) << alias << ": " << run.out;
            EXPECT_EQ(ReadWholeFile(P("by-alias." + alias)), expected) << alias;
        }
        for (const std::string &extension : words(entry.extensions)) {
            run = Said("convert " + P("in.s") + " " + P("by-extension." + extension));
            EXPECT_EQ(run.code, 0) << extension << ": " << run.out;
            EXPECT_NE(run.out.find(std::string("as ") + entry.title + ", as its extension ." +
                                   extension + " says"),
                      std::string::npos)
                << run.out;
            EXPECT_EQ(ReadWholeFile(P("by-extension." + extension)), expected) << extension;
            EXPECT_NE(help.find("." + extension + " "), std::string::npos) << extension;
        }
        const std::string name = entry.name;
        EXPECT_TRUE(help.find(" " + name + " ") != std::string::npos ||
                    help.find(" " + name + ",") != std::string::npos);
        EXPECT_NE(Said("convert -O elf " + P("in.s") + " " + P("x")).out.find(entry.name),
                  std::string::npos);
    }
}

TEST_F(QvprogTest, LoadMappingAndOffsets) {
    // File address 0x8010 with offset 0x8000 and buffer start 0x100 lands at image 0x110.
    WriteWholeFile(P("in.hex"), ":01801000ABC4\r\n:00000001FF\r\n");
    RunResult run = Said("convert --input-offset 0x8000 -b 100 " + P("in.hex") + " " + P("out.s"));
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadWholeFile(P("out.s")), "S205000110AB3E\r\nS804000000FB\r\n\x1A");
    // --offset applies to both sides: the file comes out at its own addresses again.
    run = Said("convert --offset 8000 " + P("in.hex") + " " + P("same.hex"));
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadWholeFile(P("same.hex")), ":01801000ABC4\r\n:00000001FF\r\n\x1A");
    // Binary ignores the offset and says so.
    run = Said("convert --offset 10 " + P("in.hex") + " " + P("x.bin"));
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("Specified Off Set Address is ignored."), std::string::npos);
    EXPECT_EQ(Said("convert -q --offset 10 " + P("in.hex") + " " + P("x.bin")).out, "");
}

// Bytes below the OffSet Address are what the offset leaves out: a 16-byte record at 0x7FF8 with
// offset 0x8000 stores its last 8 bytes, with no word and no --crop.
TEST_F(QvprogTest, BytesBelowTheOffsetAreIgnoredQuietly) {
    WriteWholeFile(P("in.hex"), ":107FF800404142434445464748494A4B4C4D4E4F01\r\n:00000001FF\r\n");
    RunResult run = Said("convert --input-offset 8000 -b 100 " + P("in.hex") + " " + P("out.s"));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("left out"), std::string::npos) << run.out;
    EXPECT_EQ(ReadWholeFile(P("out.s")), "S20C00010048494A4B4C4D4E4F96\r\nS804000000FB\r\n\x1A");
    // A file of which no byte reaches the offset still fails: nothing would be converted.
    run = Said("convert --input-offset 9000 " + P("in.hex") + " " + P("none.s"));
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("no byte of"), std::string::npos) << run.out;
    EXPECT_FALSE(Exists(P("none.s")));
}

// A file whose name says a text format but whose content does not start as one is refused with
// what it starts with and how to take it as data; nothing is written or sent.
TEST_F(QvprogTest, FileThatIsNotWhatItsNameSaysIsRefused) {
    WriteWholeFile(P("notes.hex"), "hello");
    WriteWholeFile(P("fw.s19"), ":0101000012EC\r\n:00000001FF\r\n");
    struct Case {
        const char *command, *file;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"convert", "notes.hex", {".hex", "Intel HEX", "\"hello\"", "-I bin"}},
        {"checksum", "notes.hex", {".hex", "\"hello\"", "-I bin"}},
        {"convert", "fw.s19", {".s19", "Motorola S", "-I ihex"}},
        // Refused before the port is opened: a port that is not there is never reached.
        {"program -p /nonexistent/tty -d Am27C64", "notes.hex", {"\"hello\"", "-I bin"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.file);
        std::string out = std::string(c.command) == "convert" ? " " + P("out.bin") : "";
        RunResult run = Said(std::string(c.command) + " " + P(c.file) + out);
        EXPECT_EQ(run.code, 1) << run.out;
        for (const std::string &part : c.said)
            EXPECT_NE(run.out.find(part), std::string::npos) << part << " in " << run.out;
        EXPECT_FALSE(Exists(P("out.bin")));
    }
    // Taken as what the user says it is.
    RunResult run = Said("convert -I bin " + P("notes.hex") + " " + P("out.bin"));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadWholeFile(P("out.bin")), "hello");
    // A byte order mark before the records is passed over.
    WriteWholeFile(P("bom.hex"), "\xEF\xBB\xBF\r\n:0101000012EC\r\n:00000001FF\r\n");
    run = Said("convert -r 100:100 " + P("bom.hex") + " " + P("bom.bin"));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadWholeFile(P("bom.bin")), "\x12");
}

// Without -O the output's extension chooses its format, and qvprog says which; a name that
// chooses none is refused.
TEST_F(QvprogTest, OutputFormatFromTheExtensionOrRefused) {
    WriteWholeFile(P("in.hex"), ":0101000012EC\r\n:00000001FF\r\n");
    RunResult run = Said("convert " + P("in.hex") + " " + P("out.s19"));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("as Motorola S, as its extension .s19 says"), std::string::npos)
        << run.out;
    EXPECT_EQ(Said("convert -q " + P("in.hex") + " " + P("q.s19")).out, "");
    for (const char *name : {"out.txt", "out"}) {
        run = Said("convert " + P("in.hex") + " " + P(name));
        EXPECT_EQ(run.code, 2) << run.out;
        EXPECT_NE(run.out.find("-O " + FormatNamesText()), std::string::npos) << run.out;
        EXPECT_FALSE(Exists(P(name)));
    }
    run = Said("convert -O bin " + P("in.hex") + " " + P("out.txt"));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out, "");
}

TEST_F(QvprogTest, InputFormatGuessAndOverride) {
    WriteWholeFile(P("tek.txt"), "/010001021203\r\n");
    RunResult run = Said("convert " + P("tek.txt") + " " + P("a.bin"));
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadWholeFile(P("a.bin")), "\x12");
    // Forced to binary, the text itself is the data.
    run = Said("convert -I bin " + P("tek.txt") + " " + P("b.bin"));
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadWholeFile(P("b.bin")), "/010001021203\r\n");
}

// A PIC18's file: the configuration byte behind a linear address record lands at 0x300000 and
// leaves the reset vector at 0 alone; Intel HEX written past 1 MiB reads back the same.
TEST_F(QvprogTest, LinearAddressRecordsPlaceDataAboveOneMegabyte) {
    WriteWholeFile(P("pic.hex"), ":02000000EF000F\r\n"
                                 ":020000040030CA\r\n"
                                 ":0100010022DC\r\n"
                                 ":00000001FF\r\n");
    RunResult run = Said("convert " + P("pic.hex") + " " + P("out.hex"));
    ASSERT_EQ(run.code, 0) << run.out;
    run = Said("convert -r 0:1 " + P("out.hex") + " " + P("low.bin"));
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadWholeFile(P("low.bin")), std::string("\xEF\x00", 2));
    run = Said("convert -r 300000:300001 " + P("out.hex") + " " + P("config.bin"));
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadWholeFile(P("config.bin")), "\xFF\x22");
    // srec_cat reads our file to the same two places.
    ASSERT_EQ(std::system(("srec_cat " + P("out.hex") +
                           " -intel -crop 0x300001 0x300002 -offset "
                           "-0x300001 -o " +
                           P("theirs.bin") + " -binary 2>/dev/null")
                              .c_str()),
              0);
    EXPECT_EQ(ReadWholeFile(P("theirs.bin")), "\x22");
}

// Data the image cannot hold stops the conversion with exit 1 and nothing written, naming the
// addresses and the offset that fits; --crop converts what fits and says what it left out.
TEST_F(QvprogTest, DataOutsideTheImageFailsUnlessCropped) {
    // 4 bytes at 0x7FFFFE, two of them past the image.
    WriteWholeFile(P("top.s"), "S2087FFFFE0102030471\r\nS804000000FB\r\n");
    WriteWholeFile(P("old.bin"), "keep me");
    RunResult run = Said("convert " + P("top.s") + " " + P("old.bin"));
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("2 bytes of '" + P("top.s") +
                           "' at file addresses 0x800000-0x800001 lie outside the image"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("--offset 0x7FFFFE would bring the whole file in"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("--crop"), std::string::npos) << run.out;
    EXPECT_EQ(ReadWholeFile(P("old.bin")), "keep me");

    run = Said("convert --crop " + P("top.s") + " " + P("old.bin"));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("warning: 2 bytes of"), std::string::npos) << run.out;
    EXPECT_EQ(ReadWholeFile(P("old.bin")), "\x01\x02");
    // The offset it named brings everything in.
    run = Said("convert --input-offset 7FFFFE " + P("top.s") + " " + P("all.bin"));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadWholeFile(P("all.bin")), "\x01\x02\x03\x04");
    // Pushed out by the buffer start, binary included.
    WriteWholeFile(P("in.bin"), std::string(0x20, '\x5A'));
    run = Said("convert -b 7FFFF0 " + P("in.bin") + " " + P("b.bin"));
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("16 bytes of"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--buffer-start 0x7FFFE0 or lower"), std::string::npos) << run.out;
    EXPECT_FALSE(Exists(P("b.bin")));
}

TEST_F(QvprogTest, UnreadableInputFailsAndWritesNothing) {
    WriteWholeFile(P("empty.hex"), "");
    WriteWholeFile(P("bad.s"), "S1040010AA42\r\nS9030000FC\r\n"); // wrong checksum
    WriteWholeFile(P("cut.hex"), ":10001000000102030405");        // truncated
    WriteWholeFile(P("text.s"), "S1040010AA41\r\nHello\r\n");
    WriteWholeFile(P("bad.hex"),
                   ":01001000AA45\r\n:0101000012ED\r\n:00000001FF\r\n"); // wrong checksum
    struct Case {
        const char *input;
        const char *message;
    };
    const Case cases[] = {
        {"missing.hex", "Can't Read A Fill."},
        {"empty.hex", "Is 0Byte."},
        {"bad.s", "Check Sum Error Read Retry? -> no"},
        {"cut.hex", "cut.hex:1:"},
        {"text.s", "There is a wrong place in the format.(!'S')"},
        {"bad.hex", "Check Sum Error Reading stopped at line 2 (address 00100)."},
    };
    for (const Case &c : cases) {
        RunResult run = Said("convert " + P(c.input) + " " + P("out.bin"));
        EXPECT_EQ(run.code, 1) << c.input;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.input << ": " << run.out;
        EXPECT_FALSE(Exists(P("out.bin"))) << c.input;
    }
    // --yes reads on past the bad checksum.
    RunResult run = Said("convert --yes " + P("bad.s") + " " + P("out.bin"));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadWholeFile(P("out.bin")), "\xAA");
}

// Records whose image address wraps round in 32 bits land nowhere, so the conversion has nothing
// to save instead of writing bytes at the image's bottom.
TEST_F(QvprogTest, RecordsBeyondTheImageAreDroppedNotWrapped) {
    const std::string fixtures = std::string(QV_SOURCE_DIR) + "/tests/files/fixtures/";
    for (const char *c :
         {"-b 10000 wrap_s3_top.s", "-b FFFFFF00 wrap_ihex.hex", "-b FFFFFFF8 wrap_tek.tek"}) {
        std::string options = c;
        std::size_t blank = options.rfind(' ');
        RunResult run = Said("convert " + options.substr(0, blank) + " " + fixtures +
                             options.substr(blank + 1) + " " + P("out.bin"));
        EXPECT_EQ(run.code, 1) << c << ": " << run.out;
        EXPECT_NE(run.out.find("lies in the image"), std::string::npos) << run.out;
        EXPECT_FALSE(Exists(P("out.bin"))) << c;
        // Cropping to what fits leaves nothing either.
        run = Said("convert --crop " + options.substr(0, blank) + " " + fixtures +
                   options.substr(blank + 1) + " " + P("out.bin"));
        EXPECT_EQ(run.code, 1) << c << ": " << run.out;
        EXPECT_FALSE(Exists(P("out.bin"))) << c;
    }
}

TEST_F(QvprogTest, RangesItCannotWriteFailBeforeTouchingTheOutput) {
    WriteWholeFile(P("in.bin"), std::string(0x200, '\x5A'));
    WriteWholeFile(P("old.hex"), "keep me");
    const char *bad[] = {
        "-r 100:ff",                        // reversed
        "-r 0:800000",                      // beyond the image
        "--output-offset FFFFFF00 -O ihex", // Intel HEX ends at file address 0xFFFFFFFF
        "-b FFF0 -O tek",                   // Tektronix addresses would wrap
        "--output-offset FFFFFF -O srec",
    };
    for (const char *options : bad) {
        RunResult run =
            Said(std::string("convert ") + options + " " + P("in.bin") + " " + P("old.hex"));
        EXPECT_EQ(run.code, 1) << options << ": " << run.out;
        EXPECT_NE(run.out.find("error"), std::string::npos) << options;
        EXPECT_EQ(ReadWholeFile(P("old.hex")), "keep me") << options;
    }
    for (const char *usage : {"-r 10", "-r zz:10", "-b 0x", "-I elf", "--offset"}) {
        RunResult run =
            Said(std::string("convert ") + usage + " " + P("in.bin") + " " + P("old.hex"));
        EXPECT_EQ(run.code, 2) << usage << ": " << run.out;
    }
    EXPECT_EQ(Said("convert " + P("in.bin")).code, 2);
    // A folder where the output should go cannot be replaced.
    ASSERT_EQ(mkdir(P("dir.hex").c_str(), 0755), 0);
    RunResult run = Said("convert " + P("in.bin") + " " + P("dir.hex"));
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("Cnc't Writing A Fill."), std::string::npos) << run.out;
}

TEST_F(QvprogTest, AgreesWithSrecCat) {
    // srec_cat makes an S3 file of random data; qvprog turns it into Intel HEX; srec_cat reads
    // that back to the bytes it started with.
    std::string data;
    uint32_t seed = 5;
    for (int i = 0; i < 70000; ++i) {
        seed = seed * 1664525 + 1013904223;
        data += static_cast<char>(seed >> 24);
    }
    WriteWholeFile(P("src.bin"), data);
    ASSERT_EQ(std::system(("srec_cat " + P("src.bin") + " -binary -offset 0x20000 -o " + P("a.s3") +
                           " -motorola -address-length=4 2>/dev/null")
                              .c_str()),
              0);
    RunResult run = Said("convert " + P("a.s3") + " " + P("b.hex"));
    ASSERT_EQ(run.code, 0) << run.out;
    ASSERT_EQ(std::system(("srec_cat " + P("b.hex") + " -intel -offset -0x20000 -o " + P("c.bin") +
                           " -binary 2>/dev/null")
                              .c_str()),
              0);
    EXPECT_TRUE(ReadWholeFile(P("c.bin")) == data);
}
// The long options in the option column of a help's "Options:" section, each with the name of
// the value it takes ("" for none).
std::map<std::string, std::string> HelpOptions(const std::string &help) {
    std::map<std::string, std::string> options;
    std::istringstream in(help.substr(help.find("\nOptions:\n") + 10));
    std::string line;
    while (std::getline(in, line) && !line.empty()) {
        std::size_t begin = line.find_first_not_of(' ');
        if (begin == std::string::npos || line[begin] != '-')
            continue; // a description's next line
        std::istringstream column(line.substr(begin, line.find("  ", begin) - begin));
        std::string word, last;
        while (column >> word) {
            if (!word.empty() && word.back() == ',')
                word.pop_back();
            if (word.rfind("--", 0) == 0) {
                options[word.substr(2)] = "";
                last = word.substr(2);
            } else if (!last.empty() && word[0] != '-') {
                options[last] = word;
            }
        }
    }
    return options;
}

// What a help lists and what the parser takes are one table; a command that lists an option it
// refuses, or takes another command's option without listing it, shows here. Every option any
// help lists is tried on every command: given before --help, a taken option leaves the help to
// be printed, a refused one is named in the usage error.
TEST_F(QvprogTest, EveryCommandTakesExactlyTheOptionsItsHelpLists) {
    RunResult top = Said("--help");
    ASSERT_EQ(top.code, 0);
    std::vector<std::string> commands;
    std::istringstream in(top.out.substr(top.out.find("\nCommands:\n") + 11));
    std::string line;
    while (std::getline(in, line) && !line.empty())
        commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    ASSERT_GE(commands.size(), 2u) << top.out;

    std::map<std::string, std::map<std::string, std::string>> listed;
    std::map<std::string, std::string> every;
    for (const std::string &command : commands) {
        RunResult help = Said(command + " --help");
        ASSERT_EQ(help.code, 0) << command;
        listed[command] = HelpOptions(help.out);
        EXPECT_TRUE(listed[command].count("help")) << command << " lists no options:\n" << help.out;
        for (const auto &[name, value] : listed[command])
            every[name] = value;
    }
    const std::map<std::string, std::string> sampleValues = {{"PATH", "/nonexistent/tty"},
                                                             {"BAUD", "9600"},
                                                             {"S", "5"},
                                                             {"NAME", "27C256"},
                                                             {"TEXT", "x"},
                                                             {"ADDR", "0"},
                                                             {"MODE", "all"},
                                                             {"ORDER", "evenlow"},
                                                             {"FMT", "bin"},
                                                             {"START:END", "0:1"},
                                                             {"MODEL", "11"},
                                                             {"FILE", "x.bin"},
                                                             {"N", "1"},
                                                             {"ENC", "decimal"},
                                                             {"WHERE", "x.qvlog"},
                                                             {"DATE", "2026-12-01"}};
    for (const std::string &command : commands)
        for (const auto &[name, value] : every) {
            std::string option = "--" + name;
            if (!value.empty()) {
                auto sample = sampleValues.find(value);
                ASSERT_NE(sample, sampleValues.end()) << "no sample for " << value;
                option += "=" + sample->second;
            }
            RunResult run = Said(command + " " + option + " --help");
            if (listed[command].count(name)) {
                EXPECT_EQ(run.code, 0) << command << " " << option << ":\n" << run.out;
                EXPECT_EQ(run.out.rfind("Usage: qvprog " + command + " ", 0), 0u)
                    << command << " " << option;
            } else {
                EXPECT_EQ(run.code, 2) << command << " " << option << ":\n" << run.out;
                EXPECT_NE(run.out.find("--" + name), std::string::npos)
                    << command << " " << option << ":\n"
                    << run.out;
            }
        }
}
// What is no regular data file is refused at once and said as what it is; a hang would meet the
// kill of each run's limit and fail the case.
TEST_F(QvprogTest, ConvertRefusesWhatIsNoDataFile) {
    ASSERT_EQ(mkfifo(P("pipe").c_str(), 0600), 0);
    ASSERT_EQ(std::system(("truncate -s 2G '" + P("sparse.bin") + "'").c_str()), 0);
    WriteWholeFile(P("in.bin"), "\x12");
    struct Case {
        std::string arguments, message;
    };
    const Case cases[] = {
        {"/dev/zero " + P("a.hex"), "cannot load '/dev/zero': it is a device, not a data file"},
        {P("pipe") + " " + P("a.hex"), "it is a FIFO, not a data file"},
        {dir + " " + P("a.hex"), "it is a directory, not a data file"},
        {P("sparse.bin") + " " + P("a.hex"), "it is larger than 256 MiB"},
        {P("none.bin") + " " + P("a.hex"), "there is no such file"},
        {"-O bin " + P("in.bin") + " " + P("pipe"), "cannot write '" + P("pipe") + "'"},
    };
    for (const Case &c : cases) {
        Outcome run = Qvprog("convert " + c.arguments, 10);
        EXPECT_EQ(run.code, 1) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
    }
    EXPECT_FALSE(Exists(P("a.hex")));
}

// The output is written beside its place under a new name and renamed: a link planted under the
// name the temporary file once had is not written through, and a private file stays private.
TEST_F(QvprogTest, ConvertWritesNothingThroughALinkAndKeepsTheMode) {
    WriteWholeFile(P("in.bin"), "\x12");
    WriteWholeFile(P("victim"), "keep me");
    ASSERT_EQ(symlink(P("victim").c_str(), P("out.bin.qvsave").c_str()), 0);
    WriteWholeFile(P("out.bin"), "old");
    ASSERT_EQ(chmod(P("out.bin").c_str(), 0600), 0);
    Outcome run = Qvprog("convert " + P("in.bin") + " " + P("out.bin"), 10);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadWholeFile(P("out.bin")), "\x12");
    EXPECT_EQ(ReadWholeFile(P("victim")), "keep me");
    struct stat info {};
    ASSERT_EQ(stat(P("out.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}
} // namespace
