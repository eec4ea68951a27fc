// The simulator as the program's link sees it: attention, version and model exchanges at every
// model and speed, the speed search, flow control, reopening and closing the terminal.
#include "tests/sim/sim_fixture.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// One try of the program's probe: the empty line (its answer, if any, ignored after 50 ms of
// silence), then the attention command whose reply must come within 50 ms gaps.
bool ProbeOnce(TestHost &host, int tryModel) {
    // Both reads share this buffer, and the second is judged by its prefix alone.
    std::string line;
    host.Send("\r\n");
    // At a newly matched speed this line feed ends whatever garbage the earlier tries left, and
    // the simulator answers that with "22". Reading it here keeps it from being taken for the
    // reply to the attention command.
    host.ReadLine(line, 50ms);
    host.Send(tryModel == 11 ? "RA\r\n" : "ON\r\n");
    if (!host.ReadLine(line, 50ms))
        return false;
    // rfind with position 0 tests the prefix only. The Quorvel-11 reply carries a space before its
    // CR LF, so "RA\r\n" without it does not count as found.
    return tryModel == 11 ? line.rfind("RA \r\n", 0) == 0 : line.rfind("00\r\n", 0) == 0;
}

} // namespace

// One simulator setup and the try that must find it. The search counts from 1 and keeps 0 for "no
// try was answered".
struct ProbeCase {
    int model;
    int speed;
    int foundAtTry; // 1 to 5 in the program's order of tries
};

// GoogleTest calls this to name the parameter in its messages, for example "33@19200", instead of
// dumping the bytes of the struct.
void PrintTo(const ProbeCase &c, std::ostream *os) {
    *os << c.model << "@" << c.speed;
}

class SimProbeTest : public SimTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(SimProbeTest, TheProgramsSpeedSearchFindsTheProgrammerAtItsOwnTry) {
    const ProbeCase c = GetParam();
    // Launch leaves the host at the simulator's own speed, so the loop has to configure each try
    // before it probes.
    Launch(c.model, c.speed);
    // Try 1 is a stored Quorvel-22 at 9600 whose answer would come only from a match.
    const int tries[5][2] = {{22, 4800}, {11, 9600}, {33, 9600}, {33, 19200}, {33, 38400}};
    int found = 0;
    // The loop stops at the first answer, so found is the earliest try that works. A Quorvel-22 at
    // 9600 passes over the RA probe of try 2 and is found at try 3, because it answers ON just as
    // a Quorvel-33 does.
    for (int i = 0; i < 5 && found == 0; ++i) {
        ASSERT_TRUE(host.Configure(tries[i][1], tries[i][0]));
        if (ProbeOnce(host, tries[i][0]))
            found = i + 1;
    }
    EXPECT_EQ(found, c.foundAtTry);
    // No case runs at the 4800 of the first try, so each search makes at least one mismatched
    // setting that the simulator must log.
    EXPECT_TRUE(sim.WaitForLog("understood=no", 2s));
}

INSTANTIATE_TEST_SUITE_P(ModelsAndSpeeds, SimProbeTest,
                         ::testing::Values(ProbeCase{11, 9600, 2}, ProbeCase{33, 9600, 3},
                                           ProbeCase{22, 9600, 3}, ProbeCase{33, 19200, 4},
                                           ProbeCase{22, 19200, 4}, ProbeCase{33, 38400, 5},
                                           ProbeCase{22, 38400, 5}));

TEST_F(SimTest, VersionAndModelRepliesOfTheBufferedModels) {
    struct Case {
        int model;
        const char *firmware;
        const char *modelReplyStart;
    };
    // Both models run in one test body, so each round has to end its own simulator before the next
    // Launch.
    for (Case c : {Case{33, "1.58", "00"}, Case{22, "1.34", "22"}}) {
        SCOPED_TRACE(c.model);
        Launch(c.model, 19200, {"--firmware", c.firmware});
        EXPECT_EQ(host.Exchange("ON\r\n"), "00");
        EXPECT_EQ(host.Exchange("VR\r\n"), std::string("00:") + c.firmware);
        std::string reply = host.Exchange("33\r\n");
        // Only the first two characters are compared; the message prints the whole reply when they
        // differ.
        EXPECT_EQ(reply.substr(0, 2), c.modelReplyStart) << reply;
        host.Close();
        sim.Stop();
    }
}

TEST_F(SimTest, TheEmptyLineIsNotAnswered) {
    Launch(33, 9600);
    ASSERT_TRUE(host.Send("\r\n"));
    EXPECT_TRUE(host.Quiet(150ms));
    // The attention reply shows that the silence before it came from a simulator that was still
    // listening.
    EXPECT_EQ(host.Exchange("ON\r\n"), "00");
}

TEST_F(SimTest, Quorvel11VersionQueryEndsWithItsClosingLine) {
    Launch(11, 9600, {"--firmware", "1.05"});
    EXPECT_EQ(host.Exchange("RA\r\n"), "RA ");
    EXPECT_EQ(host.Exchange("RT\r\n"), "QUORVEL-11 ROM ver 1.05");
    // Further lines up to one with R first and E fourth.
    std::string line;
    // Counts the closing line too, so the limit of 3 below allows at most two lines before it.
    int lines = 0;
    do {
        // The assertion also ends the loop: if the closing line never comes, the read times out
        // after 500 ms and the test stops.
        ASSERT_TRUE(host.ReadLine(line, 500ms));
        ++lines;
    } while (!(line.size() > 3 && line[0] == 'R' && line[3] == 'E'));
    EXPECT_LE(lines, 3);
    // The Quorvel-11 does not know the attention command of the other models.
    EXPECT_EQ(host.Exchange("ON\r\n").substr(2, 3), " NG");
}

TEST_F(SimTest, AtTheWrongSpeedTheProgrammerStaysSilentThenAnswersTheGarbledLine) {
    Launch(33, 38400);
    ASSERT_TRUE(host.Configure(9600, 33));
    ASSERT_TRUE(host.Send("ON\r\n"));
    EXPECT_TRUE(host.Quiet(200ms));
    ASSERT_TRUE(host.Configure(38400, 33));
    // The garbage received so far ends with this line feed: a command error.
    EXPECT_EQ(host.Exchange("\r\n"), "22");
    EXPECT_EQ(host.Exchange("ON\r\n"), "00");
    std::string log = sim.ReadLog();
    EXPECT_NE(log.find("LINE speed=9600 data=8 parity=none stop=1 flow=rtscts understood=no"),
              std::string::npos);
    EXPECT_NE(log.find("LINE speed=38400 data=8 parity=none stop=1 flow=rtscts understood=yes"),
              std::string::npos);
}

TEST_F(SimTest, TheFlowControlTheHostSetIsLogged) {
    Launch(11, 9600);
    EXPECT_TRUE(sim.WaitForLog("flow=xonxoff understood=yes flow-as-model=yes", 2s));
    // Only the flow control changes here, since the speed stays at 9600. The exchange that follows
    // must still work: a flow control unlike the model's is logged but does not stop the simulator
    // from understanding the host.
    ASSERT_TRUE(host.Configure(9600, 33)); // RTS/CTS on a Quorvel-11
    EXPECT_EQ(host.Exchange("RA\r\n"), "RA ");
    EXPECT_TRUE(sim.WaitForLog("flow=rtscts understood=yes flow-as-model=no", 2s));
}

TEST_F(SimTest, TheTerminalSurvivesTheHostClosingAndReopeningIt) {
    Launch(22, 9600);
    EXPECT_EQ(host.Exchange("ON\r\n"), "00");
    // Several rounds show that the simulator returns to a usable state after each close, not just
    // after the first.
    for (int i = 0; i < 3; ++i) {
        host.Close();
        ASSERT_TRUE(host.Open(sim.TerminalPath()));
        ASSERT_TRUE(host.Configure(9600, 22));
        EXPECT_EQ(host.Exchange("ON\r\n"), "00");
    }
    EXPECT_TRUE(sim.Running());
}

TEST_F(SimTest, AnExclusiveOpenEndsWithTheHostsClose) {
    Launch(33, 9600);
    // The exclusive flag belongs to the terminal rather than to this descriptor, so it can outlive
    // the close while another process holds the terminal open.
    ASSERT_EQ(ioctl(host.fd, TIOCEXCL), 0);
    EXPECT_EQ(host.Exchange("ON\r\n"), "00");
    host.Close();
    // The simulator notices the close in its own time. Opening again before this entry could meet
    // the flag while it is still set.
    ASSERT_TRUE(sim.WaitForLog("NOTE host closed the terminal", 2s));
    TestHost again;
    ASSERT_TRUE(again.Open(sim.TerminalPath()));
    // Starts at 1 so that the zero expected below has to come from the ioctl. A privileged process
    // may open an exclusive terminal anyway, so a successful open alone would prove little.
    int exclusive = 1;
    ASSERT_EQ(ioctl(again.fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

TEST_F(SimTest, UnpluggingClosesTheTerminalAfterTheGivenBytes) {
    Launch(33, 9600, {"--unplug-after", "6"});
    EXPECT_EQ(host.Exchange("ON\r\n"), "00");
    // The first command took 4 of the 6 bytes, so the limit falls on the N of this one, before its
    // CR LF.
    ASSERT_TRUE(host.Send("ON\r\n"));
    ASSERT_TRUE(sim.WaitForExit(5s));
    // Unplugging is a requested end, so the exit code is that of a normal run.
    EXPECT_EQ(sim.ExitCode(), 0);
    char c;
    ssize_t n = read(host.fd, &c, 1);
    EXPECT_LE(n, 0); // end of file or an error, never data
    EXPECT_NE(sim.ReadLog().find("FAULT terminal closed after 6 received bytes"),
              std::string::npos);
}

TEST_F(SimTest, SigtermEndsCleanlyRemovingTheLinkAndDumpingTheChip) {
    std::string link = SimTempPath("com1");
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0); // a stale link is replaced
    Launch(33, 9600, {"--link", link});
    // readlink writes no terminating zero. The cleared buffer and the size less one keep target a
    // proper string.
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(sim.TerminalPath(), target);
    TestHost viaLink;
    ASSERT_TRUE(viaLink.Open(link));
    ASSERT_TRUE(viaLink.Configure(9600, 33));
    EXPECT_EQ(viaLink.Exchange("ON\r\n"), "00");
    viaLink.Close();
    EXPECT_EQ(sim.Stop(), 0);
    struct stat st;
    // lstat looks at the link itself. stat would follow it and also fail for a link left behind
    // that points to a terminal already gone.
    EXPECT_NE(lstat(link.c_str(), &st), 0);
    EXPECT_EQ(ReadDump().size(), 0x200000u); // no device: the whole chip
    EXPECT_NE(sim.ReadLog().find("STOP reason=signal"), std::string::npos);
}

TEST(SimOptions, BadOptionsAreRefusedWithoutATerminal) {
    // Each entry breaks one rule: "ON=0" gives no gap, "ONX=10" has three letters, and "ON=10@0"
    // uses a position below 1. A new SimProcess for each keeps one exit code from standing in for
    // another.
    for (const char *bad :
         {"--model=44", "--speed=4800", "--nak-header=X:1", "--device=ZZ", "--not-blank=1000=1FFFF",
          "--error=WT", "--split-reply=ON", "--split-reply=ON=0", "--split-reply=ONX=10",
          "--split-reply=ON=10@0", "--download-end=3", "--download-end=0G",
          "--download-end=silence", "--babble=ON", "--babble=ON=roar", "--babble=ONX=flood",
          "--babble=ON=flood@0", "extra"}) {
        SCOPED_TRACE(bad);
        SimProcess sim;
        EXPECT_FALSE(sim.Start({bad}, "", 5s));
        EXPECT_EQ(sim.ExitCode(), 2);
    }
}

// Runs the script as a user would, then follows the simulator it leaves running through the link,
// the printed path and the pid file.
TEST(StartSimScript, AttachesTheSimulatorAsAWineComPortAndPrintsItsTerminal) {
    std::string prefix = SimTempPath("wineprefix");
    std::string pidFile = SimTempPath("sim.pid");
    std::string command = "WINEPREFIX='" + prefix + "' bash '" + QV_SOURCE_DIR +
                          "/scripts/start-sim.sh' --qvsim '" + QvsimPath() + "' --pidfile '" +
                          pidFile + "' --com com1 --model 22 --speed 19200";
    FILE *script = popen(command.c_str(), "r");
    ASSERT_NE(script, nullptr);
    char line[256] = {};
    // The first line of output is the terminal's path. It is checked only after pclose, so that a
    // failed assertion cannot leave the pipe open.
    bool got = std::fgets(line, sizeof line, script) != nullptr;
    EXPECT_EQ(pclose(script), 0);
    ASSERT_TRUE(got);
    std::string path(line);
    ASSERT_FALSE(path.empty());
    // pop_back on an empty string is undefined, hence the assertion before it.
    path.pop_back(); // its line feed
    std::string link = prefix + "/dosdevices/com1";
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(path, target);
    {
        TestHost host;
        ASSERT_TRUE(host.Open(link));
        ASSERT_TRUE(host.Configure(19200, 22));
        // No firmware option is passed, so the reply carries the Quorvel-22's default version.
        EXPECT_EQ(host.Exchange("VR\r\n"), "00:1.37");
    }
    FILE *pids = std::fopen(pidFile.c_str(), "r");
    ASSERT_NE(pids, nullptr);
    int pid = 0;
    EXPECT_EQ(std::fscanf(pids, "%d", &pid), 1);
    std::fclose(pids);
    // kill treats 0 and negative numbers as process groups. Without this check an unreadable pid
    // file would send SIGTERM to the test's own group.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // qvsim is not our child: watch its link go away instead of reaping it.
    auto end = std::chrono::steady_clock::now() + 5s;
    struct stat st;
    while (lstat(link.c_str(), &st) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    // The loop ends either when the link is gone or after 5 seconds, so the link is looked up once
    // more to tell which.
    EXPECT_NE(lstat(link.c_str(), &st), 0);
}
