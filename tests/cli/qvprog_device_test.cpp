// qvprog's device commands as a script runs them: the built tool against qvsim on pseudo-terminals,
// for every model, with the exit codes and the JSON results read back as a script reads them.
#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/cli/qvprog_run.h"
#include "tests/sim/sim_process.h"
#include "tests/support/test_files.h"

namespace {
// One flat JSON object as qvprog prints it: string, number and null values by key (arrays are
// kept as their text).
using Json = std::map<std::string, std::string>;
// Fills the map from a single object and reports whether the text had the expected form. An empty
// object is refused, because a key must follow the brace or a comma. Blanks are skipped before the
// object and before a key but not after a colon, so the compact form is expected. What follows the
// closing brace is not looked at, and an object refused halfway keeps the keys read so far.
bool ParseJson(const std::string &text, Json &object) {
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && text[i] == ' ')
            ++i;
    };
    // Reads a quoted string starting at i and leaves i just past the closing quote. It appends, so
    // the caller passes an empty string.
    auto string = [&](std::string &into) {
        if (text[i] != '"')
            return false;
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\') {
                ++i;
                into += text[i] == 'n' ? '\n' : text[i];
            } else {
                into += text[i];
            }
        }
        ++i;
        return true;
    };
    skip();
    if (i >= text.size() || text[i++] != '{')
        return false;
    for (;;) {
        skip();
        std::string key, value;
        if (!string(key) || text[i++] != ':')
            return false;
        if (text[i] == '"') {
            if (!string(value))
                return false;
        } else if (text[i] == '[') {
            // The first closing bracket ends the value, which is enough for arrays of flat objects
            // such as "unwritable" and "differences". Their inner quotes stay as printed, so tests
            // search this text directly.
            std::size_t end = text.find(']', i);
            if (end == std::string::npos)
                return false;
            value = text.substr(i, end + 1 - i);
            i = end + 1;
        } else {
            // Numbers and null have no quotes and run up to the next comma or brace: from
            // "bytes":4096, the value is the text 4096. Tests therefore compare numbers as
            // strings, and a null arrives as the word null.
            std::size_t end = text.find_first_of(",}", i);
            value = text.substr(i, end - i);
            i = end;
        }
        // A key that occurs twice keeps its last value.
        object[key] = value;
        if (text[i] == '}')
            return true;
        if (text[i++] != ',')
            return false;
    }
}

// Parses output that holds one object per line, as a gang run prints for its ports. A line that
// does not parse records a failure but still adds an entry, so the size remains the number of
// lines. No output gives an empty vector, on which the callers' at(0) throws and fails the test.
std::vector<Json> JsonLines(const std::string &out) {
    std::vector<Json> objects;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        Json object;
        EXPECT_TRUE(ParseJson(line, object)) << line;
        objects.push_back(object);
    }
    return objects;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    // The generator is seeded explicitly and the standard fixes its sequence, so the same size and
    // seed give the same image in each run and a failure can be repeated.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Owns the simulators a test starts and stops them when it ends. Tests take the terminal path from
// Programmer, hand it to qvprog with -p, and reach the newest simulator through sims.back() for
// its log or an early stop.
class QvprogDevices : public ::testing::Test {
protected:
    // In the order of the Programmer calls, which lets a test pick one by index. Holding pointers
    // keeps a reference to a simulator valid when a later call makes the vector grow.
    std::vector<std::unique_ptr<SimProcess>> sims;
    // Starts a simulated programmer; its terminal's path.
    std::string Programmer(std::vector<std::string> args) {
        // Added before the start, so TearDown also reaches a simulator whose start failed. The
        // check below is an EXPECT because an ASSERT cannot be used in a function that returns a
        // value.
        sims.push_back(std::make_unique<SimProcess>());
        EXPECT_TRUE(sims.back()->Start(args, SimTempPath("wire.log"))) << sims.back()->Error();
        return sims.back()->TerminalPath();
    }
    // Runs after a failed ASSERT as well, so a test that returns early leaves no simulator behind.
    // Tests that stop their simulators in a loop get a second Stop here, which Stop has to accept.
    void TearDown() override {
        for (auto &sim : sims)
            sim->Stop();
    }
};

// A port that cannot be opened says why and what to do, with the link fault's exit code. Each
// cause is made for real: a path that is not there, a file and a folder that are no terminal, a
// terminal this test holds locked, and one that the user running qvprog may not open.
TEST_F(QvprogDevices, PortThatCannotBeOpenedSaysWhy) {
    std::string terminal = Programmer({"--model", "22"});
    std::string file = SimTempPath("not-a-port");
    WriteWholeFile(file, "x");
    // Close-on-exec: the lock must not live on in the processes started below.
    int held = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    struct Case {
        std::string prefix, port;
        std::vector<std::string> said;
    };
    std::vector<Case> cases = {
        {"", terminal + "-missing", {"No such device " + terminal + "-missing", "plugged in"}},
        {"", file, {file + " is not a serial port."}},
        {"", "/", {"/ is a folder, not a serial port."}},
        {"", terminal, {terminal + " is in use by process " + std::to_string(getpid())}},
    };
    // Root may open any terminal; as another user the one of this test is refused.
    if (geteuid() == 0 && std::system("command -v setpriv >/dev/null") == 0)
        cases.push_back({"setpriv --reuid=65534 --regid=65534 --clear-groups ",
                         Programmer({"--model", "22"}),
                         {"Permission denied on ", "sudo usermod -aG dialout $USER"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefix + c.port);
        std::string command = c.prefix + QVPROG_PATH + " probe -p '" + c.port + "' </dev/null 2>&1";
        FILE *pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string said;
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            said.append(buffer, n);
        int status = pclose(pipe);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 4) << said;
        EXPECT_NE(said.find("Not Open Comm Port."), std::string::npos) << said;
        for (const std::string &part : c.said)
            EXPECT_NE(said.find(part), std::string::npos) << part << " in " << said;
    }
    close(held);
    // Let go, the same terminal opens and answers.
    Outcome run = Qvprog("probe -p " + terminal);
    EXPECT_EQ(run.code, 0) << run.err;
}

TEST_F(QvprogDevices, ProbeFindsEachModelAtEachSpeed) {
    struct Case {
        const char *model;
        const char *speed;
        const char *firmware;
        const char *remembered; // qvsim --device, or empty
        const char *device;     // the JSON's device
    };
    const Case cases[] = {
        {"11", "9600", "1.02", "", "null"},
        {"22", "9600", "1.37", "23,AMD,Am27C256", "Am27C256"},
        {"22", "38400", "1.35", "", "null"},
        {"33", "19200", "1.58", "A3,HITACHI,HN27C4096", "HN27C4096"},
        {"33", "38400", "1.57", "", "null"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " at " + c.speed);
        std::vector<std::string> args = {"--model", c.model,      "--speed",
                                         c.speed,   "--firmware", c.firmware};
        // A case that names a remembered device passes it as three fields parted by commas, and
        // the probe is expected to report the third: A3,HITACHI,HN27C4096 comes back as HN27C4096.
        if (*c.remembered) {
            args.push_back("--device");
            args.push_back(c.remembered);
        }
        std::string port = Programmer(args);
        // No speed is given to qvprog, so the speed in its answer has to come from its own search
        // for the simulator.
        Outcome run = Qvprog("probe --json -p " + port);
        ASSERT_EQ(0, run.code) << run.err;
        std::vector<Json> result = JsonLines(run.out);
        ASSERT_EQ(1u, result.size());
        // Not const, because operator[] adds a missing key with an empty value; a field left out
        // of the JSON then fails its comparison instead of throwing.
        Json &j = result[0];
        EXPECT_EQ("ok", j["result"]);
        EXPECT_EQ(std::string("Quorvel-") + c.model, j["model"]);
        EXPECT_EQ(c.speed, j["speed"]);
        EXPECT_EQ(c.firmware, j["firmware"]);
        EXPECT_EQ(c.device, j["device"]);
        sims.back()->Stop();
    }
}

// A Quorvel-11's firmware text is whatever bytes it sends (a Quorvel-22/33 version is believed
// only as a number): the JSON stays valid UTF-8 with the control characters escaped, and the
// line for a terminal carries no ESC.
TEST_F(QvprogDevices, GarbageFirmwareTextNeitherBreaksJsonNorReachesTheTerminal) {
    std::string port = Programmer({"--model", "11", "--firmware", "1.58\xff\x1b[2J\xc3"});
    Outcome json = Qvprog("probe --json -p " + port, 60);
    ASSERT_EQ(0, json.code) << json.err;
    EXPECT_EQ(std::string::npos, json.out.find('\x1b')) << json.out;
    const std::string check = SimTempPath("probe.json");
    WriteWholeFile(check, json.out);
    FILE *pipe = popen(("python3 -c \"import json,sys; d=json.loads(open(sys.argv[1],'rb')"
                        ".read().decode('utf-8')); print(ascii(d['firmware']))\" '" +
                        check + "'")
                           .c_str(),
                       "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr) << json.out;
    pclose(pipe);
    EXPECT_STREQ(line, "'1.58\\ufffd\\x1b[2J\\ufffd'\n");
    Outcome human = Qvprog("probe -p " + port, 60);
    ASSERT_EQ(0, human.code) << human.err;
    EXPECT_EQ(std::string::npos, human.out.find('\x1b')) << human.out;
    EXPECT_NE(std::string::npos, human.out.find("firmware 1.58\xff\\x1b[2J")) << human.out;
}

TEST_F(QvprogDevices, RandomImageWrittenAndReadBackOnEachModel) {
    struct Case {
        const char *model;
        const char *device;
        std::size_t bytes;
        const char *extra;
    };
    // With -e FFF the range is 0 to 0xFFF, which is the 0x1000 bytes of the first two cases. The
    // other two leave the range out and use an image of 0x8000 or 0x80000 bytes for the whole
    // device.
    const Case cases[] = {
        // A Quorvel-11 takes a pause before every record: the first 4 KiB keep this quick.
        {"11", "MBM27C256", 0x1000, "-e FFF"},
        {"11", "MBM27C256", 0x1000, "-e FFF --high-speed"},
        {"22", "27C256", 0x8000, ""},
        {"33", "HN27C4096", 0x80000, ""},
    };
    unsigned seed = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.device + " " + c.extra);
        std::string port = Programmer({"--model", c.model});
        // A new seed for each case. The first two cases have the same size and use the same file
        // names, so with equal images a back.bin left by the first could hide a read that wrote
        // nothing in the second.
        std::string image = RandomBytes(c.bytes, seed++);
        std::string in = SimTempPath("in.bin"), back = SimTempPath("back.bin");
        WriteWholeFile(in, image);
        std::string common = std::string(" -q -p ") + port + " -d " + c.device + " " + c.extra;
        Outcome write = Qvprog("write --json" + common + " " + in);
        ASSERT_EQ(0, write.code) << write.out << write.err;
        Json written = JsonLines(write.out).at(0);
        // The JSON count is decimal: 0x8000 bytes must be reported as 32768.
        EXPECT_EQ(std::to_string(c.bytes), written["bytes"]);
        Outcome read = Qvprog("read" + common + " " + back);
        ASSERT_EQ(0, read.code) << read.out << read.err;
        // Compared inside EXPECT_TRUE so that a difference does not print two binary images of up
        // to 512 KiB.
        EXPECT_TRUE(image == ReadWholeFile(back)) << "the chip read back differs";
        // The write and the read could be wrong in the same way and still agree, so the chip is
        // also compared by the tool's own verify.
        Outcome verify = Qvprog("verify" + common + " " + in);
        EXPECT_EQ(0, verify.code) << verify.out << verify.err;
        sims.back()->Stop();
    }
}

TEST_F(QvprogDevices, EachCommandsFaultsAndTheirExitCodes) {
    struct Case {
        const char *name;
        std::vector<std::string> sim;
        std::string command; // PORT stands for the programmer's terminal, FILE for a random image
        int code;
        const char *result; // the JSON's result
        const char *text;   // in the JSON's message
    };
    // The codes a script can rely on, each paired with its result word: 0 ok, 1 failed, 2 usage, 3
    // chip-fault, 4 link-fault. The usage cases have a working simulator too, so their code comes
    // from the request and not from a dead link.
    const Case cases[] = {
        {"blank chip", {"--model", "22"}, "blank -p PORT -d 27C256", 0, "ok", "Blank Check OK"},
        {"not blank",
         {"--model", "22", "--not-blank", "1234=5A"},
         "blank -p PORT -d 27C256",
         3,
         "chip-fault",
         "Address:    00001234"},
        {"verify difference",
         {"--model", "33", "--chip", "CHANGED"},
         "verify -p PORT -d 27C256 FILE",
         3,
         "chip-fault",
         "Verify Error ADDRESS=00100"},
        {"erase a flash chip", {"--model", "22"}, "erase -p PORT -d Am28F256", 0, "ok", "Erase"},
        {"erase an EPROM", {"--model", "22"}, "erase -p PORT -d 27C256", 1, "failed", "Erase"},
        {"program", {"--model", "33"}, "program -p PORT -d 27C256 FILE", 0, "ok", ""},
        {"program a written chip",
         {"--model", "33", "--not-blank", "10"},
         "program -p PORT -d 27C256 FILE",
         3,
         "chip-fault",
         ""},
        {"silent programmer",
         {"--model", "22", "--silent-after", "0"},
         "blank -p PORT -d 27C256",
         4,
         "link-fault",
         "Confirm communication"},
        {"silent in the middle",
         {"--model", "22", "--silent-after", "6"},
         "write --reply-timeout 1 -p PORT -d 27C256 FILE",
         4,
         "link-fault",
         ""},
        {"no such port",
         {"--model", "22"},
         "probe -p PORT-missing",
         4,
         "link-fault",
         "Not Open Comm Port."},
        {"range the range dialog refuses",
         {"--model", "22"},
         "read -p PORT -d 27C256 -s 100 -e 10 FILE",
         2,
         "usage",
         "Address Error."},
        {"device not in the catalogue",
         {"--model", "22"},
         "blank -p PORT -d NO27X999",
         2,
         "usage",
         "no device 'NO27X999'"},
        {"ambiguous device",
         {"--model", "22"},
         "blank -p PORT -d 27C25",
         2,
         "usage",
         "Intel 27C256"},
        {"a device the catalogue lists twice",
         {"--model", "22"},
         "blank -p PORT -d tmm27256",
         0,
         "ok",
         ""},
        {"ambiguity settled by the maker",
         {"--model", "22"},
         "blank -p PORT -d m27c256 --maker others",
         0,
         "ok",
         ""},
        {"missing file",
         {"--model", "22"},
         "write -p PORT -d 27C256 FILE.none",
         1,
         "failed",
         "cannot load"},
    };
    // CHANGED: a chip holding the image with one byte changed.
    std::string file = SimTempPath("image.bin"), changed = SimTempPath("changed.bin");
    std::string image = RandomBytes(0x8000, 7);
    WriteWholeFile(file, image);
    // Inverting the byte guarantees a difference whatever the random value was. Its address is the
    // one the verify case expects in the message, ADDRESS=00100.
    image[0x100] = static_cast<char>(~image[0x100]);
    WriteWholeFile(changed, image);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the table is const and the path of the changed image is known only at
        // run time.
        std::vector<std::string> sim = c.sim;
        for (std::string &arg : sim)
            if (arg == "CHANGED")
                arg = changed;
        std::string port = Programmer(sim);
        std::string command = c.command;
        // Every command in the table must contain PORT, since the result of find is used
        // unchecked. Only the word itself is replaced, so PORT-missing becomes the real terminal
        // path with -missing behind it, a port that does not exist. FILE.none turns into a missing
        // file the same way, while FILE itself may be absent.
        command.replace(command.find("PORT"), 4, port);
        if (std::size_t at = command.find("FILE"); at != std::string::npos)
            command.replace(at, 4, file);
        Outcome run = Qvprog(command + " --json");
        EXPECT_EQ(c.code, run.code) << run.out << run.err;
        std::vector<Json> result = JsonLines(run.out);
        ASSERT_EQ(1u, result.size()) << run.out;
        EXPECT_EQ(c.result, result[0]["result"]);
        // The exit code is repeated inside the JSON and has to agree with the one the process
        // returned.
        EXPECT_EQ(std::to_string(c.code), result[0]["exit"]);
        EXPECT_NE(std::string::npos, result[0]["message"].find(c.text)) << result[0]["message"];
        sims.back()->Stop();
    }
}

TEST_F(QvprogDevices, Quorvel11ReadWithARecordLostIsALinkFaultAndWritesNoFile) {
    struct Case {
        const char *fault;
        const char *extra;
    } cases[] = {
        {"--bad-read-check", ""},
        {"--drop-read-record", "--high-speed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " " + c.extra);
        std::string port = Programmer({"--model", "11", c.fault, "2"});
        std::string out = SimTempPath("lost.bin");
        // Removes a file left by an earlier case or run; otherwise the check at the end of the
        // loop would find that one.
        std::remove(out.c_str());
        // Shared by both runs, so the JSON form and the text form report the same fault on the
        // same simulator. Neither may create the output file.
        std::string common =
            std::string(" -p ") + port + " -d MBM27C256 -e FFF " + c.extra + " " + out;
        Outcome json = Qvprog("read -q --json" + common);
        EXPECT_EQ(4, json.code) << json.out << json.err;
        std::vector<Json> result = JsonLines(json.out);
        ASSERT_EQ(1u, result.size()) << json.out;
        EXPECT_EQ("link-fault", result[0]["result"]);
        EXPECT_EQ("32", result[0]["missing_bytes"]);
        // Position 0 means the message starts with this sentence; more text may follow it.
        EXPECT_EQ(0u,
                  result[0]["message"].find("32 bytes of the data from Quorvel did not arrive."))
            << result[0]["message"];
        // Searched in the raw output, so a success text is caught in whichever field it might
        // appear.
        EXPECT_EQ(std::string::npos, json.out.find("Read OK"));
        Outcome text = Qvprog("read -q" + common);
        EXPECT_EQ(4, text.code);
        EXPECT_NE(std::string::npos,
                  text.out.find("LINK FAULT: 32 bytes of the data from Quorvel did not arrive."))
            << text.out;
        EXPECT_FALSE(std::ifstream(out).good()) << "a file of a read that was not completed";
        sims.back()->Stop();
    }
}

TEST_F(QvprogDevices, WrongUsageIsExitTwoBeforeAnyPortIsOpened) {
    // No simulator is started here. Where a command names a port it is /dev/null, and the expected
    // code is 2 for usage, not the 4 of a port that fails.
    const char *const commands[] = {
        "blank",                                 // no port
        "write -p /dev/null",                    // no file
        "blank -p /dev/null --mode odd",         // a range option on a command without a range
        "read -p /dev/null --mode sideways x",   // no such mode
        "read -p /dev/null -s 12G x",            // not hexadecimal
        "probe -p /dev/null --speed 1200",       // no such speed
        "blank -p /dev/null -p /dev/null",       // the same port twice
        "probe -p /dev/null --frobnicate",       // no such option
        "read -p /dev/null --byte-order high x", // no such byte order
    };
    for (const char *command : commands) {
        Outcome run = Qvprog(command);
        EXPECT_EQ(2, run.code) << command << "\n" << run.err;
        // A refusal has to point to the help, and on stderr, which keeps stdout free for results.
        EXPECT_NE(std::string::npos, run.err.find("--help")) << command;
    }
    EXPECT_NE(std::string::npos, Qvprog("read -p /dev/null --byte-order high x")
                                     .err.find("byte order 'high' is not evenlow"));
}

// The option dialog's order of a 16-bit device's bytes: each even image byte the low half of its
// word (EVENLOW, the default with -d) or the high half, as the chip itself shows.
TEST_F(QvprogDevices, AWordDeviceGetsItsWordsInTheByteOrderAsked) {
    const std::string dump = SimTempPath("words.chip");
    std::string port = Programmer({"--model", "33", "--dump", dump});
    // The swapped copy exchanges the two bytes of each word: 12 34 becomes 34 12. The size must be
    // even, because the loop below touches i + 1.
    std::string image = RandomBytes(0x200, 7), swapped = image;
    for (std::size_t i = 0; i < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    std::string in = SimTempPath("words.bin"), back = SimTempPath("words-back.bin");
    WriteWholeFile(in, image);
    // The end address counts words on this device: 0 to FF is 0x100 words, the 0x200 bytes of the
    // image.
    const std::string common = " -q -p " + port + " -d HN27C4096 -e FF ";
    // The simulated chip keeps each word low byte first.
    Outcome program = Qvprog("program --byte-order evenhigh" + common + in);
    ASSERT_EQ(0, program.code) << program.err;
    // With EVENHIGH the image bytes 12 34 form the word 1234, which the simulator dumps as 34 12.
    // Looking at the dump checks the order on the chip itself; a read back through qvprog would
    // also pass if both directions ignored the option.
    EXPECT_TRUE(ReadWholeFile(dump).substr(0, 0x200) == swapped);
    Outcome read = Qvprog("read --byte-order EVENHIGH" + common + back);
    ASSERT_EQ(0, read.code) << read.err;
    EXPECT_TRUE(ReadWholeFile(back) == image);
    // The same chip without the option: the bytes come out in the dump's order. This also leaves
    // the programmer set to EVENLOW for the next step.
    read = Qvprog("read" + common + back);
    ASSERT_EQ(0, read.code) << read.err;
    EXPECT_TRUE(ReadWholeFile(back) == swapped) << "a named device is read EVENLOW";
    // Without -d the device is set up again only for another order than it remembers; the
    // order it remembers then stands.
    const std::string remembered = " -q -p " + port + " -e FF ";
    // The last read left EVENLOW behind, so this order differs from the remembered one and makes
    // qvprog set the device up again.
    read = Qvprog("read --byte-order evenhigh" + remembered + back);
    ASSERT_EQ(0, read.code) << read.err;
    EXPECT_TRUE(ReadWholeFile(back) == image);
    // Neither a device nor an order is given, so the image can only come back unswapped if the
    // previous read's order was kept.
    read = Qvprog("read --json" + remembered + back);
    ASSERT_EQ(0, read.code) << read.err;
    EXPECT_TRUE(ReadWholeFile(back) == image) << "the programmer remembers EVENHIGH";
    EXPECT_EQ("evenhigh", JsonLines(read.out).at(0)["byte_order"]) << read.out;

    // An order makes no sense for a device of single bytes, so it is refused as usage. Unlike the
    // malformed command lines of the usage test, this refusal is reported on stdout in the form of
    // a command's result.
    Outcome bytes = Qvprog("read -p " + port + " -d Am27C256 -e FF --byte-order evenhigh " + back);
    EXPECT_EQ(2, bytes.code);
    EXPECT_NE(std::string::npos, bytes.out.find("read USAGE: --byte-order is for 16-bit devices; "
                                                "the Am27C256 takes bytes"))
        << bytes.out;
}

TEST_F(QvprogDevices, HelpOfEveryCommandHasAnExample) {
    Outcome top = Qvprog("--help");
    EXPECT_EQ(0, top.code);
    for (const char *command :
         {"probe", "devices", "blank", "erase", "read", "write", "program", "verify", "checksum"}) {
        SCOPED_TRACE(command);
        // The two blanks before the name and the one after it match an entry in the command list,
        // so a mention of the word within a sentence is not enough.
        EXPECT_NE(std::string::npos, top.out.find(std::string("  ") + command + " "));
        Outcome help = Qvprog(std::string(command) + " --help");
        EXPECT_EQ(0, help.code);
        EXPECT_NE(std::string::npos, help.out.find("Example:\n  qvprog " + std::string(command)));
    }
}

TEST_F(QvprogDevices, DevicesSearchesEveryMakerInAnyCase) {
    Outcome run = Qvprog("devices --json --model 22 27c256");
    ASSERT_EQ(0, run.code) << run.err;
    std::vector<std::string> names;
    for (Json &j : JsonLines(run.out)) {
        EXPECT_EQ("22", j["model"]);
        names.push_back(j["maker"] + " " + j["device"]);
    }
    // The list may hold more devices than these; the test asks only that the four are present. The
    // lower-case search text has to match inside the longer names as well, as in Am27C256 and
    // TMS27C256.
    for (const char *expected : {"AMD Am27C256", "Intel 27C256", "Others M27C256",
                                 "\xEF\xBC\xB4\xEF\xBC\xA9 TMS27C256"}) // ＴＩ
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), expected)) << expected;
    Outcome maker = Qvprog("devices --model 11 --maker fuji 27c256");
    EXPECT_EQ(0, maker.code);
    EXPECT_NE(std::string::npos, maker.out.find("MBM27C256A"));
    EXPECT_EQ(std::string::npos, maker.out.find("HN27C256"));
    // A search that finds nothing is exit 1, while an unknown model is a usage error with exit 2.
    // Commands that need one device treat an unknown name as usage instead.
    EXPECT_EQ(1, Qvprog("devices NO27X999").code);
    EXPECT_EQ(2, Qvprog("devices --model 44").code);
}

// A maker spelt in full-width letters in a catalogue is found by its ASCII name (and the other
// way round), in `devices` and in -d with --maker; --search is the search TEXT by another name.
TEST_F(QvprogDevices, FullWidthMakersAndTheSearchOption) {
    for (const char *maker : {"TI", "ti", "\xEF\xBC\xB4\xEF\xBC\xA9", "\xEF\xBD\x94i"}) {
        SCOPED_TRACE(maker);
        Outcome run = Qvprog(std::string("devices --model 22 --maker '") + maker + "' 27C256");
        EXPECT_EQ(0, run.code) << run.err;
        EXPECT_NE(std::string::npos, run.out.find("TMS27C256")) << run.out;
        EXPECT_EQ(std::string::npos, run.out.find("Am27C256")) << run.out;
    }
    // The columns after a full-width name line up with the others.
    Outcome all = Qvprog("devices --model 22 --search 27C256");
    EXPECT_EQ(0, all.code) << all.err;
    EXPECT_EQ(all.out, Qvprog("devices --model 22 27C256").out);
    std::istringstream lines(all.out);
    std::set<std::size_t> sizeColumns;
    for (std::string line; std::getline(lines, line);) {
        std::size_t at = line.find("32KByte"), columns = 0;
        for (std::size_t i = 0; i < at; ++i)
            if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80)
                columns += static_cast<unsigned char>(line[i]) >= 0xE0 ? 2 : 1;
        sizeColumns.insert(columns);
    }
    EXPECT_EQ(sizeColumns.size(), 1u) << all.out;
    // -d with --maker in ASCII picks the device of the full-width maker.
    std::string port = Programmer({"--model", "22"});
    Outcome blank = Qvprog("blank --json -p " + port + " -d 27C256 --maker TI");
    EXPECT_EQ(0, blank.code) << blank.out << blank.err;
    EXPECT_NE(std::string::npos, blank.out.find("TMS27C256")) << blank.out;
}

// A mistyped command or long option is answered with the nearest one; the exit code stays 2.
TEST_F(QvprogDevices, MistypedCommandOrOptionSuggestsTheNearest) {
    struct Case {
        const char *arguments, *suggestion;
    };
    const Case cases[] = {
        {"progam x.hex", "did you mean 'program'?"},
        {"blnk", "did you mean 'blank'?"},
        {"cnvert a b", "did you mean 'convert'?"},
        {"devices --serch 27C256", "did you mean '--search'?"},
        {"program --devise 27C256 x.hex", "did you mean '--device'?"},
        {"read --prot /dev/null x.hex", "did you mean '--port'?"},
        {"convert --ofset 10 a b", "did you mean '--offset'?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        Outcome run = Qvprog(c.arguments);
        EXPECT_EQ(2, run.code);
        EXPECT_NE(std::string::npos, run.err.find(c.suggestion)) << run.err;
    }
    // Nothing near: no guess, and the whole help as before.
    Outcome far = Qvprog("frobnicate");
    EXPECT_EQ(2, far.code);
    EXPECT_EQ(std::string::npos, far.err.find("did you mean")) << far.err;
    EXPECT_NE(std::string::npos, far.err.find("Commands:")) << far.err;
    Outcome option = Qvprog("probe --zzzzzz");
    EXPECT_EQ(2, option.code);
    EXPECT_EQ(std::string::npos, option.err.find("did you mean")) << option.err;
}

TEST_F(QvprogDevices, GangOfThreeWithOneSilentProgrammer) {
    std::string good1 = Programmer({"--model", "22"});
    std::string silent = Programmer({"--model", "33", "--silent-after", "6"});
    std::string good2 = Programmer({"--model", "33"});
    std::string file = SimTempPath("gang.bin");
    std::string image = RandomBytes(0x8000, 11);
    WriteWholeFile(file, image);
    Outcome run = Qvprog("write --json --reply-timeout 1 -d 27C256 -p " + good1 + " -p " + silent +
                         " -p " + good2 + " " + file);
    EXPECT_EQ(5, run.code) << run.out << run.err;
    std::map<std::string, Json> byPort;
    for (Json &j : JsonLines(run.out))
        byPort[j["port"]] = j;
    ASSERT_EQ(3u, byPort.size()) << run.out;
    EXPECT_EQ("ok", byPort[good1]["result"]);
    EXPECT_EQ("ok", byPort[good2]["result"]);
    EXPECT_EQ("link-fault", byPort[silent]["result"]);
    EXPECT_EQ("4", byPort[silent]["exit"]);
    EXPECT_NE(std::string::npos, run.err.find("2 of 3 programmers succeeded"));

    // Every good programmer's chip holds the image: a gang read writes one file per port.
    std::string back = SimTempPath("back.bin");
    Outcome read = Qvprog("read -d 27C256 -p " + good1 + " -p " + good2 + " " + back);
    EXPECT_EQ(0, read.code) << read.out << read.err;
    for (const std::string &port : {good1, good2}) {
        std::string tag = port.substr(port.find_last_of('/') + 1);
        std::string chip = ReadWholeFile(back.substr(0, back.size() - 4) + "-" + tag + ".bin");
        EXPECT_TRUE(image == chip) << port << " " << chip.size() << read.out;
    }
    EXPECT_NE(std::string::npos, read.out.find("2 of 2 programmers succeeded"));
}
// A programmer (or a floating input) that sends bytes without end holds no command past its
// bound: each ends with one link-fault message that names the bound that ran out.
TEST_F(QvprogDevices, BabblingProgrammerEndsEachCommandWithinItsBound) {
    struct Case {
        const char *babble; // qvsim's --babble
        std::string command;
        const char *text; // in the JSON's message
        double seconds;   // the bound the command must end within, with a margin
    };
    const Case cases[] = {
        {"ON=trickle", "probe --reply-timeout 3", "the probe gives up after 3 seconds", 6},
        {"ON=nul", "probe --reply-timeout 3", "the probe gives up after 3 seconds", 6},
        {"ON=line", "probe --reply-timeout 3", "the probe gives up after 3 seconds", 6},
        {"ON=flood", "probe --reply-timeout 3", "Confirm communication", 6},
        {"WT=trickle", "write --reply-timeout 600 -d 27C256 FILE", "did not end within 2 seconds",
         10},
        {"WT=nul", "write --reply-timeout 600 -d 27C256 FILE", "did not end within 2 seconds", 10},
        {"BL=line", "blank --reply-timeout 600 -d 27C256", "did not end within 2 seconds", 10},
        {"A0=flood", "read --reply-timeout 600 -d 27C256 OUT", "damaged on the line", 10},
    };
    const std::string file = SimTempPath("babble.bin");
    WriteWholeFile(file, RandomBytes(0x8000, 13));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.babble);
        const std::string port = Programmer({"--model", "33", "--babble", c.babble});
        std::string command = c.command;
        if (command.find(" FILE") != std::string::npos)
            command.replace(command.find(" FILE"), 5, " " + file);
        if (command.find(" OUT") != std::string::npos)
            command.replace(command.find(" OUT"), 4, " " + SimTempPath("babble-out.bin"));
        const auto start = std::chrono::steady_clock::now();
        Outcome run = Qvprog(command + " --json -p " + port, 60);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(took, c.seconds) << run.out << run.err;
        EXPECT_EQ(4, run.code) << run.out << run.err;
        std::vector<Json> lines = JsonLines(run.out);
        ASSERT_EQ(1u, lines.size()) << run.out;
        EXPECT_EQ("link-fault", lines[0]["result"]);
        EXPECT_NE(std::string::npos, lines[0]["message"].find(c.text)) << lines[0]["message"];
    }
}

// A gang member whose programmer only trickles bytes ends by its own bounds, long before a
// stall limit that counted bytes would have let it; the others finish.
TEST_F(QvprogDevices, GangMemberOnATricklingLineEndsWithinTheBound) {
    std::string good = Programmer({"--model", "33"});
    std::string trickle = Programmer({"--model", "33", "--babble", "WT=trickle"});
    std::string file = SimTempPath("gang-trickle.bin");
    WriteWholeFile(file, RandomBytes(0x8000, 14));
    const auto start = std::chrono::steady_clock::now();
    Outcome run = Qvprog("write --json --reply-timeout 600 --stall-limit 5 -d 27C256 -p " + good +
                             " -p " + trickle + " " + file,
                         120);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 20.0);
    ASSERT_EQ(5, run.code) << run.out << run.err;
    std::map<std::string, Json> byPort;
    for (Json &j : JsonLines(run.out))
        byPort[j["port"]] = j;
    EXPECT_EQ("ok", byPort[good]["result"]);
    EXPECT_EQ("4", byPort[trickle]["exit"]);
}

TEST_F(QvprogDevices, AGangStopsAMemberWhosePortHasGoneQuietAndFinishesTheOthers) {
    std::string good = Programmer({"--model", "33"});
    // Silent from the write's WT on, after the download: the member waits in a long reply.
    std::string silent = Programmer({"--model", "33", "--silent-after", "11"});
    std::string file = SimTempPath("stall.bin");
    WriteWholeFile(file, RandomBytes(0x8000, 12));
    // The silent member would wait ten minutes by its own limit; the gang's is five seconds.
    Outcome run = Qvprog("write --json --reply-timeout 600 --stall-limit 5 -d 27C256 -p " + good +
                             " -p " + silent + " " + file,
                         120);
    ASSERT_EQ(5, run.code) << run.out << run.err;
    std::map<std::string, Json> byPort;
    for (Json &j : JsonLines(run.out))
        byPort[j["port"]] = j;
    ASSERT_EQ(2u, byPort.size()) << run.out;
    EXPECT_EQ("ok", byPort[good]["result"]);
    EXPECT_EQ("no-result", byPort[silent]["result"]);
    EXPECT_EQ("4", byPort[silent]["exit"]);
    EXPECT_EQ("no progress on the port for 5 s (its stall limit): its qvprog was stopped and the "
              "chip is in an "
              "unknown state",
              byPort[silent]["message"]);
    EXPECT_NE(std::string::npos,
              run.err.find("1 of 2 programmers succeeded; failed: " + silent + " (exit 4)"))
        << run.err;
    // The stopped member let its port go.
    EXPECT_TRUE(sims[1]->WaitForLog("host closed the terminal", std::chrono::seconds(10)))
        << sims[1]->ReadLog();
}

// The output of a shell command, for values from tools of the system.
std::string Shell(const std::string &command) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    // If the shell cannot be started the result is an empty string.
    if (pipe == nullptr)
        return out;
    char buffer[256];
    std::size_t n;
    // Reads until fread returns 0, so output longer than the buffer is collected in pieces. The
    // length is passed to append because the buffer has no terminating zero.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// CRC-32 as gzip stores it in its trailer, and SHA-256 as sha256sum prints it.
std::string ToolCrc32(const std::string &path) {
    // A gzip stream ends with the CRC and the length, four bytes each, so the first four of the
    // last eight are the CRC. It is stored low byte first, and od reads it as one word in the
    // host's order, which gives the number on a little-endian machine. The tr leaves eight
    // lower-case digits.
    return Shell("gzip -c '" + path + "' | tail -c8 | head -c4 | od -An -tx4 | tr -d ' \\n'");
}
std::string ToolSha256(const std::string &path) {
    // sha256sum prints 64 hexadecimal digits followed by the file name, which is cut off here.
    return Shell("sha256sum '" + path + "'").substr(0, 64);
}

TEST_F(QvprogDevices, ChecksumsOfAFileAndOfAChipAgreeWithOtherTools) {
    std::string image = RandomBytes(0x8000, 21);
    std::string file = SimTempPath("sums.bin");
    WriteWholeFile(file, image);
    // The cast below matters where char is signed: FF would otherwise count as -1 instead of 255.
    // The largest possible total, 0x8000 times 0xFF, is 0x7F8000 and fits easily.
    unsigned sum = 0;
    for (char c : image)
        sum += static_cast<unsigned char>(c);
    char sum16[8];
    // Keeps the low 16 bits as four upper-case digits: a total of 0x3F8A12 gives 8A12.
    std::snprintf(sum16, sizeof sum16, "%04X", sum & 0xFFFF);

    Outcome ofFile = Qvprog("checksum --json " + file);
    ASSERT_EQ(0, ofFile.code) << ofFile.err;
    Json f = JsonLines(ofFile.out).at(0);
    EXPECT_EQ("0x0", f["first"]);
    EXPECT_EQ("0x7FFF", f["last"]);
    EXPECT_EQ(sum16, f["sum16"]);
    EXPECT_EQ(ToolCrc32(file), f["crc32"]);
    EXPECT_EQ(ToolSha256(file), f["sha256"]);

    // A part of the file: the tools see the same bytes cut out.
    std::string part = SimTempPath("part.bin");
    // Both ends of the range count: 100 to 2FF is 0x2FF - 0x100 + 1 = 0x200 bytes.
    WriteWholeFile(part, image.substr(0x100, 0x200));
    Json p = JsonLines(Qvprog("checksum --json --range 100:2FF " + file).out).at(0);
    EXPECT_EQ(ToolCrc32(part), p["crc32"]);
    EXPECT_EQ(ToolSha256(part), p["sha256"]);

    // The chip, as read, once the file is written to it; the text form names each value.
    std::string port = Programmer({"--model", "22"});
    // The image fills the 27C256 exactly, so sums over the whole chip must equal those of the
    // file.
    ASSERT_EQ(0, Qvprog("write -q -p " + port + " -d 27C256 " + file).code);
    Outcome ofChip = Qvprog("checksum -q -p " + port + " -d 27C256");
    ASSERT_EQ(0, ofChip.code) << ofChip.out << ofChip.err;
    EXPECT_NE(std::string::npos, ofChip.out.find(ToolCrc32(file))) << ofChip.out;
    EXPECT_NE(std::string::npos, ofChip.out.find(ToolSha256(file))) << ofChip.out;
    EXPECT_NE(std::string::npos, ofChip.out.find(sum16)) << ofChip.out;

    EXPECT_EQ(2, Qvprog("checksum -p " + port + " " + file).code); // FILE or port, not both
    EXPECT_EQ(2, Qvprog("checksum").code);
}

TEST_F(QvprogDevices, CheckBeforeWriteFindsAWrittenByte) {
    // The chip holds 5A at 100; the image wants FF there, which needs bits to go from 0 to 1.
    std::string image = RandomBytes(0x8000, 31);
    // Programming can only turn 1 bits into 0. 5A is 01011010, so FF would need four bits raised;
    // the rest of this chip is blank and accepts any value, which leaves exactly one unwritable
    // byte.
    image[0x100] = static_cast<char>(0xFF);
    std::string file = SimTempPath("check.bin");
    WriteWholeFile(file, image);
    std::string port = Programmer({"--model", "33", "--not-blank", "100=5A"});
    // Ends with a blank because either the file or --force is added to it.
    std::string write = "write --json --check-before-write -p " + port + " -d 27C256 ";
    Outcome stopped = Qvprog(write + file);
    EXPECT_EQ(3, stopped.code) << stopped.out << stopped.err;
    Json s = JsonLines(stopped.out).at(0);
    EXPECT_EQ("1", s["unwritable_count"]);
    EXPECT_NE(std::string::npos,
              s["unwritable"].find("{\"address\":\"0x100\",\"chip\":\"0x5A\",\"image\":\"0xFF\"}"))
        << s["unwritable"];
    // Kept for the forced run at the end, by which time sims.back() is another simulator.
    SimProcess &checked = *sims.back();
    // The simulator's log proves the order: the chip was read for the check, and no write command
    // was sent after the byte was found.
    EXPECT_NE(std::string::npos, checked.ReadLog().find("CMD RD")) << checked.ReadLog();
    EXPECT_EQ(std::string::npos, checked.ReadLog().find("CMD WT")) << checked.ReadLog();

    // A clean chip passes the check and is written.
    std::string clean = Programmer({"--model", "33"});
    Outcome written =
        Qvprog("write --json --check-before-write -p " + clean + " -d 27C256 " + file);
    EXPECT_EQ(0, written.code) << written.out << written.err;
    EXPECT_EQ("0", JsonLines(written.out).at(0)["unwritable_count"]);

    // --force goes on after the report.
    Outcome forced = Qvprog(write + "--force " + file);
    EXPECT_EQ("1", JsonLines(forced.out).at(0)["unwritable_count"]) << forced.out;
    // The same log held no WT after the stopped run, so this one was sent by the forced run.
    EXPECT_NE(std::string::npos, checked.ReadLog().find("CMD WT")) << checked.ReadLog();
}

// --read-back reads the chip over the line after the write and compares it in the PC: a read of
// the bank on a Quorvel-22, a compare stream on a Quorvel-11; without it neither runs.
TEST_F(QvprogDevices, ReadBackReadsTheChipOverTheLineAfterTheWrite) {
    const struct {
        const char *model, *device, *readBack;
    } cases[] = {{"22", "27C256", "CMD RD"}, {"11", "27C256", "CMD RC"}};
    std::string file = SimTempPath("readback.bin");
    WriteWholeFile(file, RandomBytes(0x2000, 17));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        std::string port = Programmer({"--model", c.model});
        const std::string common = " -p " + port + " -d " + c.device + " --end 1FFF -I bin ";
        Outcome plain = Qvprog("write --json" + common + file);
        ASSERT_EQ(0, plain.code) << plain.out << plain.err;
        EXPECT_EQ(std::string::npos, sims.back()->ReadLog().find(c.readBack));
        Outcome run = Qvprog("write --json --read-back" + common + file);
        ASSERT_EQ(0, run.code) << run.out << run.err;
        EXPECT_NE(std::string::npos,
                  JsonLines(run.out).at(0)["message"].find("Read back: the chip holds the image."))
            << run.out;
        EXPECT_NE(std::string::npos, sims.back()->ReadLog().find(c.readBack));
    }
}

// A raw download whose closing reply carries no sum (qvsim's --download-end 00): the buffer is
// read back and compared with the image before the chip is written, the write goes on, and the
// sum reported is the PC's own.
TEST_F(QvprogDevices, ARawDownloadWithoutASumIsProvedByReadingTheBufferBack) {
    std::string file = SimTempPath("settle.bin");
    const std::string data = RandomBytes(0x1000, 23);
    WriteWholeFile(file, data);
    std::string port = Programmer({"--model", "22", "--firmware", "1.30", "--download-end", "00"});
    Outcome run = Qvprog("write --json -I bin -p " + port + " -d 27C256 --end FFF " + file);
    ASSERT_EQ(0, run.code) << run.out << run.err;
    Json j = JsonLines(run.out).at(0);
    EXPECT_EQ("true", j["sums_settled"]) << run.out;
    unsigned sum = 0;
    for (char c : data)
        sum += static_cast<uint8_t>(c);
    char expected[8];
    std::snprintf(expected, sizeof expected, "0x%X", sum & 0xFFFF);
    EXPECT_EQ(expected, j["checksum"]);
    const std::string wire = sims.back()->ReadLog();
    const std::size_t upload = wire.find("CMD SB");
    ASSERT_NE(std::string::npos, upload) << wire;
    EXPECT_LT(upload, wire.find("CMD WT")) << wire;
}

TEST_F(QvprogDevices, VerifyListsEveryDifference) {
    std::string image = RandomBytes(0x8000, 41);
    std::string file = SimTempPath("want.bin"), chip = SimTempPath("chip.bin");
    WriteWholeFile(file, image);
    // One address near the start, one in the middle and the last byte of the chip, so a comparison
    // that stops at the first difference or one byte early is noticed.
    const uint32_t changed[] = {0x10, 0x2345, 0x7FFF};
    for (uint32_t address : changed)
        image[address] = static_cast<char>(~image[address]);
    WriteWholeFile(chip, image);
    std::string port = Programmer({"--model", "22", "--chip", chip});
    Outcome run = Qvprog("verify --json --list-differences -p " + port + " -d 27C256 " + file);
    EXPECT_EQ(3, run.code) << run.out << run.err;
    Json j = JsonLines(run.out).at(0);
    EXPECT_EQ("3", j["difference_count"]);
    // The quotes are part of the search text; without them 0x10 would also match the start of a
    // longer address such as 0x1000.
    for (const char *address : {"\"0x10\"", "\"0x2345\"", "\"0x7FFF\""})
        EXPECT_NE(std::string::npos, j["differences"].find(address)) << j["differences"];
    // The text form lists them one a line.
    Outcome text = Qvprog("verify -q --list-differences -p " + port + " -d 27C256 " + file);
    EXPECT_NE(std::string::npos, text.out.find("3 bytes differ")) << text.out;
}

// A file reaching past the image stops write, verify and checksum with exit 1 before the port is
// opened, naming what lies outside; with --crop they go on with what fits and say what was left.
TEST_F(QvprogDevices, FileReachingPastTheImageStopsUnlessCropped) {
    // 16 bytes at 0, then 16 more behind a linear address record at 0x800000.
    std::string file = SimTempPath("beyond.hex");
    // The address record carries 0080 as the upper 16 bits, which puts the next data record at
    // 0x0080 shifted left by 16, 0x800000. That is far outside the 0x8000 bytes of the chip. Each
    // line ends in a checksum that makes its bytes add up to 0 modulo 256, so changed data needs a
    // new one.
    WriteWholeFile(file, ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
                         ":0200000400807A\r\n"
                         ":10000000F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF78\r\n"
                         ":00000001FF\r\n");
    std::string port = Programmer({"--model", "22"});
    std::string common = " -p " + port + " -d 27C256 ";
    for (const char *command : {"write", "program", "verify"}) {
        SCOPED_TRACE(command);
        Outcome refused = Qvprog(command + common + file);
        EXPECT_EQ(1, refused.code) << refused.out << refused.err;
        // Both streams are joined, so the test does not fix which of them carries the message.
        EXPECT_NE(std::string::npos, (refused.out + refused.err)
                                         .find("16 bytes of '" + file +
                                               "' at file addresses 0x800000-0x80000F lie "
                                               "outside the image"))
            << refused.out << refused.err;
    }
    // One simulator served all three refused commands, so a single look at its log covers them.
    EXPECT_EQ(std::string::npos, ReadWholeFile(sims.back()->LogPath()).find("host opened"))
        << "the port was never opened";
    // A checksum of the file alone needs no port or device but refuses the far bytes in the same
    // way.
    Outcome sums = Qvprog("checksum " + file);
    EXPECT_EQ(1, sums.code) << sums.out << sums.err;

    Outcome write = Qvprog("write -q --crop" + common + file);
    ASSERT_EQ(0, write.code) << write.out << write.err;
    std::string back = SimTempPath("back.bin");
    ASSERT_EQ(0, Qvprog("read -q" + common + back).code);
    std::string chip = ReadWholeFile(back);
    ASSERT_EQ(0x8000u, chip.size());
    // The first record holds its own offsets, 0 to 15. 0x800000 is a multiple of 0x8000, so far
    // bytes wrapped into the chip instead of dropped would land here and show F0 in place of 0.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i, static_cast<unsigned char>(chip[i])) << i;
    // The search starts at 16: everything behind the first record must still read FF, as on a
    // blank chip.
    EXPECT_EQ(std::string::npos, chip.find_first_not_of('\xFF', 16));
    Outcome verify = Qvprog("verify --crop" + common + file);
    EXPECT_EQ(0, verify.code) << verify.out << verify.err;
    EXPECT_NE(std::string::npos, verify.err.find("left out (--crop)")) << verify.err;
    sums = Qvprog("checksum --crop --json " + file);
    ASSERT_EQ(0, sums.code) << sums.out << sums.err;
    // After cropping, the image ends at the last byte that was loaded, so 16 bytes give the last
    // address 0xF.
    EXPECT_EQ("0xF", JsonLines(sums.out).at(0)["last"]);
    EXPECT_EQ(2, Qvprog("read --crop" + common + back).code) << "--crop is for loads";
}
} // namespace
