// The link over a real pseudo-terminal with the POSIX port: the probe against the programmer
// simulator for every model, speed and stored setting, and the line reads against replies split
// in two, timed by the test itself or by the simulator.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/settings_store.h"
#include "devices/programmer_link.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/version_reply.h"
#include "platform/ini_file_store.h"
#include "sim/sim_options.h"
#include "tests/link/fake_port.h"
#include "tests/link/pty_peer.h"
#include "tests/sim/sim_process.h"
#include "tests/support/process_state.h"

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What the watched port saw: how many probe tries began, how many reads found silence, and when
// each read started and ended. It outlives the port, which the link closes after a failed probe
// while the test still reads the counts.
struct PortWatch {
    int probeTries = 0;
    std::atomic<int> silentReads{0}; // watched from another thread by some tests
    struct Read {
        Clock::time_point start, end;
        PortRead result;
    };
    std::vector<Read> reads;
};

// The real port, watched.
struct WatchedPort : SerialPort {
    using Read = PortWatch::Read;
    std::unique_ptr<SerialPort> real;
    PortWatch &watch;

    explicit WatchedPort(PortWatch &w) : watch(w) {}
    bool SetLine(const PortLine &line) override { return real->SetLine(line); }
    bool SetTimeouts(const PortTimeouts &t) override { return real->SetTimeouts(t); }
    void PurgeReceive() override { real->PurgeReceive(); }
    int ClearErrors() override { return real->ClearErrors(); }
    long Write(const uint8_t *data, std::size_t size) override {
        if (size == 2 && std::memcmp(data, "\r\n", 2) == 0)
            ++watch.probeTries;
        return real->Write(data, size);
    }
    PortRead ReadByte(uint8_t &byte) override {
        Read r;
        r.start = Clock::now();
        r.result = real->ReadByte(byte);
        r.end = Clock::now();
        watch.reads.push_back(r);
        watch.silentReads += r.result == PortRead::Nothing;
        return r.result;
    }
};

// The watch of the port opened last; nullptr until one is opened.
PortWatch *Watched = nullptr;

std::unique_ptr<SerialPort> OpenWatched(const std::string &name) {
    static PortWatch watch;
    std::unique_ptr<SerialPort> real = OpenSerialPort(name);
    if (!real)
        return nullptr;
    watch.probeTries = 0;
    watch.silentReads = 0;
    watch.reads.clear();
    auto port = std::make_unique<WatchedPort>(watch);
    port->real = std::move(real);
    Watched = &watch;
    return port;
}

std::string ChosenPath;
int ChooseTestPort(WindowRef, std::string &name) {
    name = ChosenPath;
    return 1;
}

// What the probe must come to: the tries are the fixed list, the first with the attached model's
// attention exchange at its speed wins.
struct Expected {
    bool found;
    int tries;
    int usedStored;
    int model;
    int baud;
};

Expected ExpectedProbe(int storedModel, int storedBaud, int model, int baud) {
    // No settings file (stored model 0): model 0 at the 9600 baud in force before any probe.
    int firstBaud = storedModel == 0 || storedModel == 11 ? 9600 : storedBaud;
    const int tryModel[] = {storedModel, 11, 33, 33, 33};
    const int tryBaud[] = {firstBaud, 9600, 9600, 19200, 38400};
    for (int i = 0; i < 5; ++i)
        if ((tryModel[i] == 11) == (model == 11) && tryBaud[i] == baud)
            return {true, i + 1, i == 0 ? 1 : 0, model, baud};
    return {false, 5, 0, 33, 38400};
}

class LinkOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcessState();
        ui.Clear();
        SetUi(&ui);
        SetPortOpener(OpenWatched);
        SetPortChooser(ChooseTestPort);
        Watched = nullptr;
        CommName = "COM1";
        iniPath = SimTempPath("link_settings.ini");
        std::filesystem::remove(iniPath);
        store = std::make_unique<IniFileStore>(iniPath);
        SetSettings(store.get());
    }
    void TearDown() override { ResetProcessState(); }
    // Stores model and speed as the settings file would hold them (model 0: no settings file).
    void StoreSettings(int model, int baud, const std::string &port) {
        std::filesystem::remove(iniPath);
        ResetLinkState();
        CommName = "COM1";
        SettingsFilePresent = model != 0;
        ChosenPath = port;
        if (model) {
            store->WriteText("ConnectQuorvel", "UserQuorvel", std::to_string(model));
            store->WriteText("CommPort", "CommName", port);
            store->WriteText("CommPort", "CommSpeed", std::to_string(baud));
        }
    }

    RecordingUi ui;
    std::string iniPath;
    std::unique_ptr<IniFileStore> store;
};

struct Attached {
    int model;
    int baud;
};

class ProbeAgainstSimulator : public LinkOverPty, public ::testing::WithParamInterface<Attached> {};

TEST_P(ProbeAgainstSimulator, FromEveryStoredSetting) {
    const Attached attached = GetParam();
    SimProcess sim;
    ASSERT_TRUE(sim.Start(
        {"--model", std::to_string(attached.model), "--speed", std::to_string(attached.baud)},
        SimTempPath("probe.log")))
        << sim.Error();
    const std::string firmware = SimDefaultFirmware(attached.model);
    for (int storedModel : {0, 11, 22, 33}) {
        for (int storedBaud : {9600, 19200, 38400}) {
            if (storedModel == 0 && storedBaud != 9600)
                continue;
            SCOPED_TRACE(testing::Message() << "stored " << storedModel << " at " << storedBaud);
            StoreSettings(storedModel, storedBaud, sim.TerminalPath());
            Expected expected =
                ExpectedProbe(storedModel, storedBaud, attached.model, attached.baud);
            ui.Clear();
            int result = ConnectProgrammer(nullptr);
            SettingsFilePresent = 0;
            ASSERT_NE(nullptr, Watched);
            EXPECT_EQ(expected.found ? 1 : 0, result);
            EXPECT_EQ(expected.tries, Watched->probeTries);
            EXPECT_EQ(expected.usedStored, UsedStoredLinkSettings);
            EXPECT_EQ(expected.model, ProgrammerModel);
            EXPECT_EQ(expected.baud, CommSpeed);
            if (expected.found) {
                EXPECT_EQ(firmware, RomVersion);
                EXPECT_EQ(VersionHundredths(firmware), FirmwareHundredths);
                if (attached.model != 11) {
                    EXPECT_EQ("Quorvel-" + std::to_string(attached.model), ModelName);
                }
                EXPECT_NE(nullptr, LinkPort());
                EXPECT_TRUE(ui.Boxes().empty());
            } else {
                EXPECT_EQ("-.--", RomVersion);
                EXPECT_EQ(nullptr, LinkPort());
                ASSERT_EQ(1u, ui.Boxes().size());
                EXPECT_EQ("Confirm communication with Quorvel. ", ui.Boxes()[0].text);
            }
            CloseProgrammerPort();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryModelAndSpeed, ProbeAgainstSimulator,
                         ::testing::Values(Attached{11, 9600}, Attached{11, 19200},
                                           Attached{11, 38400}, Attached{22, 9600},
                                           Attached{22, 19200}, Attached{22, 38400},
                                           Attached{33, 9600}, Attached{33, 19200},
                                           Attached{33, 38400}),
                         [](const auto &info) {
                             return "Quorvel" + std::to_string(info.param.model) + "At" +
                                    std::to_string(info.param.baud);
                         });

// The last line settings qvsim saw, from its wire log.
std::string LastLineSettings(const SimProcess &sim) {
    std::string log = sim.ReadLog(), last;
    size_t at = 0;
    while ((at = log.find(" LINE ", at)) != std::string::npos) {
        size_t end = log.find('\n', at);
        last = log.substr(at + 6, end - at - 6);
        at = end;
    }
    return last;
}

TEST_F(LinkOverPty, Quorvel11FoundBySecondTryRunsAt9600WithXonXoff) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--model", "11"}, SimTempPath("q11.log"))) << sim.Error();
    StoreSettings(22, 19200, sim.TerminalPath());
    ASSERT_EQ(1, ConnectProgrammer(nullptr));
    EXPECT_EQ(2, Watched->probeTries);
    EXPECT_EQ(11, ProgrammerModel);
    EXPECT_EQ(9600, CommSpeed);
    EXPECT_EQ(0, UsedStoredLinkSettings);
    EXPECT_EQ("1.02", RomVersion);
    // The line as the programmer's end of the terminal sees it.
    std::string line = LastLineSettings(sim);
    EXPECT_NE(std::string::npos, line.find("speed=9600")) << line;
    EXPECT_NE(std::string::npos, line.find("flow=xonxoff")) << line;
    EXPECT_NE(std::string::npos, line.find("flow-as-model=yes")) << line;
}

TEST_F(LinkOverPty, VersionReplyGivesRomVersionAndItsNumber) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--model", "33", "--firmware", "1.58"}, SimTempPath("ver.log")))
        << sim.Error();
    StoreSettings(33, 9600, sim.TerminalPath());
    ASSERT_EQ(1, ConnectProgrammer(nullptr));
    EXPECT_TRUE(sim.WaitForLog("00:1.58", 2s));
    EXPECT_EQ("1.58", RomVersion);
    EXPECT_EQ(158, FirmwareHundredths);
    EXPECT_EQ("Quorvel-33", ModelName);
    // The attention check of a device operation on the confirmed link.
    RomVersion = "0.00";
    EXPECT_EQ(1, ReconfirmLink(nullptr));
    EXPECT_EQ("1.58", RomVersion);
}

TEST_F(LinkOverPty, NothingAttachedTakesFiveTriesOfTwoSilencesAndClosesThePort) {
    PtyPeer peer;
    ASSERT_TRUE(peer.Open());
    StoreSettings(22, 9600, peer.path);
    WindowRef owner = reinterpret_cast<WindowRef>(0x42);
    auto start = Clock::now();
    EXPECT_EQ(0, ConnectProgrammer(owner));
    auto took = Clock::now() - start;
    ASSERT_NE(nullptr, Watched);
    EXPECT_EQ(5, Watched->probeTries);
    EXPECT_EQ(10, Watched->silentReads);
    EXPECT_GE(took, 500ms);
    EXPECT_EQ(nullptr, LinkPort());
    EXPECT_EQ("-.--", RomVersion);
    EXPECT_EQ(33, ProgrammerModel);
    EXPECT_EQ(38400, CommSpeed);
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ("Confirm communication with Quorvel. ", ui.Boxes()[0].text);
    EXPECT_EQ(owner, ui.Boxes()[0].window);
    // The port was let go: it opens again at once.
    EXPECT_NE(nullptr, OpenSerialPort(peer.path));
}

TEST_F(LinkOverPty, PortThatDoesNotExist) {
    StoreSettings(22, 9600, "/dev/this-port-does-not-exist");
    EXPECT_EQ(0, ConnectProgrammer(nullptr));
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ("Not Open Comm Port.", ui.Boxes()[0].text);
    ASSERT_FALSE(ui.StatusTexts().empty());
    EXPECT_EQ("Comm with Quorvel can't be confirmed. Confirm it in the option.",
              ui.StatusTexts().back().second);
}

TEST_F(LinkOverPty, PortHeldByAnotherProgramDoesNotOpen) {
    PtyPeer peer;
    ASSERT_TRUE(peer.Open());
    std::unique_ptr<SerialPort> holder = OpenSerialPort(peer.path);
    ASSERT_NE(nullptr, holder);
    StoreSettings(22, 9600, peer.path);
    EXPECT_EQ(0, ConnectProgrammer(nullptr));
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ("Not Open Comm Port.", ui.Boxes()[0].text);
}

// Opens the test's own terminal as the programmer port, set up for a Quorvel-22.
void AttachPeerPort(const PtyPeer &peer) {
    Watched = nullptr;
    AttachLinkPort(OpenWatched(peer.path));
    ASSERT_NE(nullptr, Watched);
    ProgrammerModel = 22;
    CommSpeed = 9600;
    ConfigureLinkPort(*LinkPort());
    SetNormalTimeouts();
}

// What a timed trial needs from the machine for its outcome to mean anything.
enum class Timing {
    Any,          // the read's outcome does not hang on the gap's length
    GapNoLonger,  // the writer's pause must not have run 5 ms over the gap
    ReaderOnTime, // the reader waited for the next byte within 5 ms of the first part, and no
                  // read outlasted its time-out (a late wake-up would let a late byte count)
};

// Sends "00", waits `gap`, sends CR LF, while the link reads. A loaded machine spoils some trials
// (a sleep that overruns, a reader that wakes late); those are repeated. Returns the read's
// result, or -1 when no trial in thirty came out as meant.
template <typename ReadFn>
int ReadSplitReply(const PtyPeer &peer, std::chrono::milliseconds gap, Timing timing, ReadFn read) {
    for (int trial = 0; trial < 30; ++trial) {
        LinkPort()->PurgeReceive();
        Watched->reads.clear();
        std::atomic<bool> reading{false};
        Clock::time_point firstSent, secondSent;
        std::thread writer([&] {
            while (!reading)
                std::this_thread::yield();
            std::this_thread::sleep_for(20ms);
            peer.Write("00");
            firstSent = Clock::now();
            std::this_thread::sleep_for(gap);
            secondSent = Clock::now();
            peer.Write("\r\n");
        });
        reading = true;
        int result = read();
        writer.join();
        if (timing == Timing::GapNoLonger && secondSent - firstSent > gap + 5ms)
            continue;
        if (timing == Timing::ReaderOnTime) {
            bool onTime = false;
            int bytes = 0;
            for (const WatchedPort::Read &r : Watched->reads) {
                onTime = onTime || (bytes == 2 && r.start - firstSent < 5ms);
                bytes += r.result == PortRead::Byte;
            }
            for (const WatchedPort::Read &r : Watched->reads)
                onTime = onTime && r.end - r.start < 55ms;
            if (!onTime)
                continue;
        }
        return result;
    }
    return -1;
}

TEST_F(LinkOverPty, ReplyInTwoPartsIsReadWholeAcrossA40msGapOnly) {
    PtyPeer peer;
    ASSERT_TRUE(peer.Open());
    AttachPeerPort(peer);
    char line[100];
    auto readLine = [&] { return LinkReadLine(nullptr, line, sizeof(line)); };
    auto readReply = [&] { return LinkReadReply(nullptr).Complete() ? 1 : 0; };

    int result = ReadSplitReply(peer, 40ms, Timing::GapNoLonger, readLine);
    if (result < 0)
        GTEST_SKIP() << "the machine is too busy to pause 40 ms on time";
    EXPECT_EQ(1, result);
    EXPECT_STREQ("00\r\n", line);
    EXPECT_EQ(1, ReadSplitReply(peer, 40ms, Timing::Any, readReply));
    EXPECT_STREQ("00\r\n", ReplyBuffer);

    result = ReadSplitReply(peer, 60ms, Timing::ReaderOnTime, readLine);
    if (result < 0)
        GTEST_SKIP() << "the machine is too busy to read on time";
    EXPECT_EQ(0, result);
    EXPECT_STREQ("00", line);
    EXPECT_EQ(1, ReadSplitReply(peer, 60ms, Timing::Any, readReply));
    EXPECT_STREQ("00\r\n", ReplyBuffer);
    EXPECT_TRUE(ui.Boxes().empty());
}

// The same split reply, made by the programmer simulator (--split-reply ON=<gap>) in answer to
// the link's own "ON": the reply "00" comes as "0", then "0\r\n" the gap later.

// When qvsim's wire log says the k-th split reply to ON happened, in seconds on its clock: the
// command received, the first part written, the rest written.
struct SplitOnWire {
    double received = -1, first = -1, rest = -1;
};

// Waits up to 3 s for the k-th split reply's rest to be written; false when it never is.
bool FindSplitOnWire(const SimProcess &sim, long k, SplitOnWire &wire) {
    const std::string fault = "FAULT split reply to ON (number " + std::to_string(k) + ")";
    auto deadline = Clock::now() + 3s;
    do {
        std::string log = sim.ReadLog();
        size_t at = log.find(fault);
        if (at != std::string::npos) {
            size_t rx = log.rfind(" RX ", at);
            size_t lineStart = rx == std::string::npos ? 0 : log.rfind('\n', rx);
            wire.received = std::strtod(log.c_str() + lineStart + (lineStart ? 1 : 0), nullptr);
            size_t first = log.find(" TX ", at);
            size_t rest = first == std::string::npos ? first : log.find(" TX ", first + 1);
            if (rx != std::string::npos && rest != std::string::npos &&
                log.find('\n', rest) != std::string::npos) {
                wire.first = std::strtod(log.c_str() + log.rfind('\n', first) + 1, nullptr);
                wire.rest = std::strtod(log.c_str() + log.rfind('\n', rest) + 1, nullptr);
                return true;
            }
        }
        std::this_thread::sleep_for(5ms);
    } while (Clock::now() < deadline);
    return false;
}

// Sends "ON" to qvsim, whose reply is split by `gap`, while the link reads with `read`. Trials
// the machine spoiled are repeated, judged by the wire log's times and the link's reads:
// GapNoLonger when the link's first read did not get the first part, or qvsim wrote the rest
// more than 5 ms after the gap; ReaderOnTime also when
// the link asked for the byte after the first part more than 5 ms after that part was written,
// or a read outlasted its time-out. The first part's writing is placed on the test's clock no
// earlier than it can have been: the command left the test, and then qvsim took as long as its
// log says between receiving it and writing the first part. Returns the read's result; -1 when
// no trial in thirty came out as meant; -2 when qvsim did not split the reply (a fault).
template <typename ReadFn>
int ReadSimSplitReply(const SimProcess &sim, long &ons, std::chrono::milliseconds gap,
                      Timing timing, ReadFn read) {
    const std::chrono::duration<double> wanted = gap;
    for (int trial = 0; trial < 30; ++trial) {
        Watched->reads.clear();
        Clock::time_point commandSent = Clock::now();
        if (!LinkSendText(nullptr, "ON\r\n"))
            return -2;
        int result = read();
        std::vector<WatchedPort::Read> reads = Watched->reads;
        SplitOnWire wire;
        if (!FindSplitOnWire(sim, ++ons, wire))
            return -2;
        // Whatever of "00\r\n" the read left is taken before the next trial's command.
        int bytes = 0;
        for (const WatchedPort::Read &r : reads)
            bytes += r.result == PortRead::Byte;
        auto deadline = Clock::now() + 3s;
        uint8_t byte;
        while (bytes < 4 && Clock::now() < deadline)
            bytes += LinkPort()->ReadByte(byte) == PortRead::Byte;
        if (bytes != 4)
            return -2;

        if (timing != Timing::Any) {
            // The trial is about the gap: the first part must have come within the link's
            // first read, and the rest no later than meant.
            if (reads.empty() || reads[0].result != PortRead::Byte ||
                wire.rest - wire.first > wanted.count() + 0.005)
                continue;
        }
        if (timing == Timing::ReaderOnTime) {
            auto firstWritten =
                commandSent + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(wire.first - wire.received));
            bool onTime = false;
            int got = 0;
            for (const WatchedPort::Read &r : reads) {
                onTime = onTime || (got == 1 && r.start - firstWritten < 5ms);
                got += r.result == PortRead::Byte;
            }
            for (const WatchedPort::Read &r : reads)
                onTime = onTime && r.end - r.start < 55ms;
            if (!onTime)
                continue;
        }
        return result;
    }
    return -1;
}

struct SimSplitCase {
    int gapMs;
    Timing lineTiming;
    int lineResult;
    const char *line;
    Timing replyTiming;
};

class SimSplitReply : public LinkOverPty, public ::testing::WithParamInterface<SimSplitCase> {};

TEST_P(SimSplitReply, LineReadAndReplyReadAcrossTheGap) {
    const SimSplitCase c = GetParam();
    const std::chrono::milliseconds gap(c.gapMs);
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--model", "22", "--split-reply", "ON=" + std::to_string(c.gapMs)},
                          SimTempPath("split.log")))
        << sim.Error();
    Watched = nullptr;
    AttachLinkPort(OpenWatched(sim.TerminalPath()));
    ASSERT_NE(nullptr, Watched);
    ProgrammerModel = 22;
    CommSpeed = 9600;
    ConfigureLinkPort(*LinkPort());
    SetNormalTimeouts();
    char line[100];
    auto readLine = [&] { return LinkReadLine(nullptr, line, sizeof(line)); };
    auto readReply = [&] { return LinkReadReply(nullptr).Complete() ? 1 : 0; };
    long ons = 0;

    int result = ReadSimSplitReply(sim, ons, gap, c.lineTiming, readLine);
    ASSERT_NE(-2, result) << sim.ReadLog();
    if (result < 0)
        GTEST_SKIP() << "the machine could not deliver the timing of a " << c.gapMs << " ms gap";
    EXPECT_EQ(c.lineResult, result);
    EXPECT_STREQ(c.line, line);

    result = ReadSimSplitReply(sim, ons, gap, c.replyTiming, readReply);
    ASSERT_NE(-2, result) << sim.ReadLog();
    if (result < 0)
        GTEST_SKIP() << "the machine could not deliver the timing of a " << c.gapMs << " ms gap";
    EXPECT_EQ(1, result);
    EXPECT_STREQ("00\r\n", ReplyBuffer);
    EXPECT_TRUE(ui.Boxes().empty());
}

// 40 ms is read whole by both; 60 ms is more than LinkReadLine's 50 ms of silence between two
// bytes, so it ends with the first part, while LinkReadReply waits on through a silent read.
INSTANTIATE_TEST_SUITE_P(
    Gaps, SimSplitReply,
    ::testing::Values(SimSplitCase{40, Timing::GapNoLonger, 1, "00\r\n", Timing::Any},
                      SimSplitCase{60, Timing::ReaderOnTime, 0, "0", Timing::ReaderOnTime}),
    [](const auto &info) { return "Of" + std::to_string(info.param.gapMs) + "ms"; });

TEST_F(LinkOverPty, CommandGoesOutWholeAndAnswerComesBack) {
    PtyPeer peer;
    ASSERT_TRUE(peer.Open());
    AttachPeerPort(peer);
    ASSERT_EQ(1, LinkSendText(nullptr, "VR\r\n"));
    EXPECT_EQ("VR\r\n", peer.ReadUntil("\r\n", 2s));
    peer.Write(std::string("\x11\x13", 2) + "00:1.37\r\n");
    LinkReadReply(nullptr);
    // With hardware handshake the XON and XOFF bytes are data like any other.
    EXPECT_STREQ("\x11\x13"
                 "00:1.37\r\n",
                 ReplyBuffer);
}

TEST_F(LinkOverPty, TerminalClosingDuringReplyWaitEndsWithThePortErrorMessage) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--model", "22", "--unplug-after", "4"}, SimTempPath("unplug.log")))
        << sim.Error();
    StoreSettings(22, 9600, sim.TerminalPath());
    AttachLinkPort(OpenWatched(sim.TerminalPath()));
    ASSERT_NE(nullptr, LinkPort());
    ConfigureLinkPort(*LinkPort());
    SetNormalTimeouts();
    // Only a hang would meet this limit; the closing must end the wait long before it.
    SetReplyWaitLimit(20000);
    ASSERT_EQ(1, LinkSendText(nullptr, "ER\r\n"));
    auto start = Clock::now();
    const Reply reply = LinkReadReply(nullptr);
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_EQ(ReplyEnd::PortFailure, reply.end);
    EXPECT_EQ(1, ReplyComplete);
    EXPECT_EQ(1, ReplyFailed);
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ("Don't Communication.", ui.Boxes()[0].text);
    EXPECT_TRUE(sim.WaitForExit(5s));
}
TEST_F(LinkOverPty, FarEndClosingWhileTheReplyIsAwaitedEndsTheWait) {
    PtyPeer peer;
    ASSERT_TRUE(peer.Open());
    AttachPeerPort(peer);
    SetReplyWaitLimit(20000);
    std::atomic<bool> waiting{false};
    std::thread closer([&] {
        while (!waiting)
            std::this_thread::yield();
        // Part of a reply, then the far end goes while the link is inside its wait.
        peer.Write("00:");
        while (Watched->silentReads < 3)
            std::this_thread::yield();
        peer.Close();
    });
    waiting = true;
    auto start = Clock::now();
    const Reply reply = LinkReadReply(nullptr);
    closer.join();
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_EQ(ReplyEnd::PortFailure, reply.end);
    EXPECT_EQ("00:", reply.text);
    EXPECT_EQ(1, ReplyComplete);
    EXPECT_EQ(1, ReplyFailed);
    EXPECT_STREQ("00:", ReplyBuffer);
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ("Don't Communication.", ui.Boxes()[0].text);
}
} // namespace
