// qvprog.exe as a Windows user runs it: under Wine, in a private prefix, against qvsim on
// pseudo-terminals mapped to the prefix's COM ports, with Windows port names and file paths.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <set>
#include <vector>

#include <sqlite3.h>

#include "logbook/production_log.h"
#include "tests/sim/sim_process.h"

extern char **environ;

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string Prefix = std::string(QV_BINARY_DIR) + "/tests/cli/wineprefix";
const std::string QvprogExe = std::string(QV_WIN_BUILD_DIR) + "/qvprog.exe";

struct Outcome {
    int code = -1; // -1: still running at the deadline, and killed
    std::string out;
    std::string err;
};

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Spill(const std::string &path, const std::string &data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// The Windows path of a Unix path: Wine's drive Z: is the root.
std::string WindowsPath(const std::string &unixPath) {
    std::string out = "Z:";
    for (char c : unixPath)
        out += c == '/' ? '\\' : c;
    return out;
}

// Starts `args` in a process group of its own; `in`, `out`, `err` become its standard streams.
pid_t Spawn(const std::vector<std::string> &args, int in, int out, int err, bool newSession) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (newSession) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    } else {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
    }
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
}

// Waits for `pid` up to `deadline`, calling `drain` between looks; kills its group at the deadline.
int Reap(
    pid_t pid, milliseconds deadline, const std::function<void()> &drain = [] {}) {
    auto end = Clock::now() + deadline;
    for (;;) {
        drain();
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (Clock::now() >= end) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
}

// Runs `args` with standard input from /dev/null and the outputs in files.
Outcome RunCommand(const std::vector<std::string> &args,
                   milliseconds deadline = milliseconds(60000)) {
    std::string outPath = SimTempPath("run.out"), errPath = SimTempPath("run.err");
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = Spawn(args, in, out, err, false);
    close(in);
    close(out);
    close(err);
    Outcome run;
    if (pid > 0)
        run.code = Reap(pid, deadline);
    run.out = Slurp(outPath);
    run.err = Slurp(errPath);
    return run;
}

Outcome Qvprog(std::vector<std::string> args) {
    args.insert(args.begin(), {"wine", QvprogExe});
    return RunCommand(args);
}

// The Linux qvprog on the same files, as a Linux station beside the Windows one runs it.
Outcome LinuxQvprog(std::vector<std::string> args) {
    args.insert(args.begin(), QVPROG_PATH);
    return RunCommand(args);
}

// Everything a pseudo-terminal showed while qvprog.exe ran on it as its console.
Outcome QvprogOnTerminal(std::vector<std::string> args) {
    args.insert(args.begin(), {"wine", QvprogExe});
    Outcome run;
    int master = -1, terminal = -1;
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 160;
    if (openpty(&master, &terminal, nullptr, nullptr, &size) != 0)
        return run;
    pid_t pid = Spawn(args, terminal, terminal, terminal, true);
    close(terminal);
    auto drain = [&] {
        pollfd p{master, POLLIN, 0};
        char buffer[4096];
        while (poll(&p, 1, 0) > 0) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            run.out.append(buffer, static_cast<std::size_t>(n));
        }
    };
    if (pid > 0)
        run.code = Reap(pid, milliseconds(60000), drain);
    drain();
    close(master);
    return run;
}

std::string Pattern(std::size_t size, unsigned seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return data;
}

class QvprogWine : public ::testing::Test {
protected:
    // A Quorvel-33 on COM1 and COM12, a Quorvel-22 on COM2; every case of the suite shares them.
    static std::unique_ptr<SimProcess> first, second;

    static void SetUpTestSuite() {
        setenv("WINEPREFIX", Prefix.c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        // Wine hands the program its arguments in the Unix locale's characters.
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("DISPLAY");
        mkdir((std::string(QV_BINARY_DIR) + "/tests/cli").c_str(), 0755);
        ASSERT_EQ(
            RunCommand({"bash", std::string(QV_SOURCE_DIR) + "/scripts/wine-prefix.sh", Prefix},
                       milliseconds(300000))
                .code,
            0);
        first = std::make_unique<SimProcess>();
        second = std::make_unique<SimProcess>();
        ASSERT_TRUE(first->Start({"--model", "33"}, SimTempPath("first.log"))) << first->Error();
        ASSERT_TRUE(second->Start({"--model", "22"}, SimTempPath("second.log"))) << second->Error();
        MapComPorts({{1, first->TerminalPath()},
                     {12, first->TerminalPath()},
                     {2, second->TerminalPath()},
                     {9, ""}});
    }

    static void TearDownTestSuite() {
        RunCommand({"wineserver", "-k"}, milliseconds(20000));
        first.reset();
        second.reset();
    }

    // Points each COM<n> at its target in Wine's port key and the prefix's dosdevices link, which
    // must agree; an empty target is a port with nothing behind it. One import for all of them:
    // each start of Wine costs a second.
    static void MapComPorts(const std::vector<std::pair<int, std::string>> &ports) {
        std::string reg = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n";
        auto where = [](int n, const std::string &target) {
            return target.empty() ? "/nonexistent/COM" + std::to_string(n) : target;
        };
        for (const auto &[n, target] : ports)
            reg += "\"COM" + std::to_string(n) + "\"=\"" + where(n, target) + "\"\r\n";
        std::string file = SimTempPath("ports.reg");
        Spill(file, reg);
        EXPECT_EQ(RunCommand({"wine", "reg", "import", WindowsPath(file)}).code, 0);
        // Made after the import: a prefix that starts remakes them from the key as it was.
        for (const auto &[n, target] : ports) {
            std::string link = Prefix + "/dosdevices/com" + std::to_string(n);
            unlink(link.c_str());
            EXPECT_EQ(symlink(where(n, target).c_str(), link.c_str()), 0) << link;
        }
    }
};
std::unique_ptr<SimProcess> QvprogWine::first;
std::unique_ptr<SimProcess> QvprogWine::second;

TEST_F(QvprogWine, ProbeByEveryFormOfAPortName) {
    // COM10 and up are no DOS device names: CreateFile finds them only as \\.\COMn.
    for (std::string port : {"COM1", "COM12", "com12", "\\\\.\\COM12"}) {
        Outcome run = Qvprog({"probe", "-p", port});
        EXPECT_EQ(run.code, 0) << port << "\n" << run.out << run.err;
        EXPECT_EQ(run.out.rfind(port + ": probe OK: Quorvel-33 at 9600 baud, firmware 1.58", 0), 0)
            << run.out;
    }
    Outcome none = Qvprog({"probe", "-p", "COM9", "--json"});
    EXPECT_EQ(none.code, 4);
    EXPECT_NE(none.out.find("\"result\":\"link-fault\""), std::string::npos) << none.out;
}

TEST_F(QvprogWine, PortsListsTheMappedPortsInTheirOrder) {
    // Wine's mount manager fills the system's serial port list from the port key as the prefix
    // starts: a fresh start sees the ports mapped above.
    RunCommand({"wineserver", "-k"}, milliseconds(20000));
    RunCommand({"wineserver", "-w"}, milliseconds(20000));
    Outcome run = Qvprog({"ports"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    auto at = [&](const std::string &name) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == name)
                return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(at("COM1"), 0) << run.out;
    ASSERT_GE(at("COM12"), 0) << run.out;
    ASSERT_GE(at("COM2"), 0) << run.out;
    EXPECT_LT(at("COM1"), at("COM2"));
    EXPECT_LT(at("COM2"), at("COM12"));
    // Every name listed is one --port takes: the first listed opens and finds the programmer.
    Outcome probe = Qvprog({"probe", "-p", "COM12"});
    EXPECT_EQ(probe.code, 0) << probe.out << probe.err;
}

TEST_F(QvprogWine, WriteThenReadBackEqualUnderAJapaneseName) {
    std::string data = Pattern(0x2000, 1);
    // Not in the ANSI code page of the prefix: only the wide command line brings it over whole.
    std::string in = SimTempPath("\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.bin"); // "データ.bin"
    std::string back = SimTempPath("back.hex");
    Spill(in, data);
    Outcome write = Qvprog({"write", "-p", "COM1", "-d", "27C64", WindowsPath(in)});
    ASSERT_EQ(write.code, 0) << write.out << write.err;
    // The progress is plain lines off a console, its texts as UTF-8 bytes ("～" between the
    // addresses).
    EXPECT_NE(write.err.find("qvprog: Send (00000H\xEF\xBD\x9E"
                             "01FFFH) 100%\n"),
              std::string::npos)
        << write.err;
    Outcome read = Qvprog({"read", "-p", "COM1", "-d", "27C64", WindowsPath(back)});
    ASSERT_EQ(read.code, 0) << read.out << read.err;
    // An independent reader of the Intel HEX file qvprog.exe wrote.
    std::string bin = SimTempPath("back.bin");
    ASSERT_EQ(RunCommand({"srec_cat", back, "-intel", "-o", bin, "-binary"}).code, 0);
    EXPECT_TRUE(Slurp(bin) == data) << "the chip read back differs from the file written";
}

TEST_F(QvprogWine, VerifyWithADifferenceIsAChipFault) {
    std::string data = Pattern(0x2000, 2);
    std::string file = SimTempPath("verify.bin"), changed = SimTempPath("changed.bin");
    Spill(file, data);
    ASSERT_EQ(Qvprog({"write", "-p", "COM1", "-d", "27C64", WindowsPath(file)}).code, 0);
    EXPECT_EQ(Qvprog({"verify", "-p", "COM1", "-d", "27C64", WindowsPath(file)}).code, 0);
    data[0x64] = static_cast<char>(data[0x64] ^ 0x5A);
    Spill(changed, data);
    Outcome run = Qvprog({"verify", "-p", "COM1", "-d", "27C64", "--list-differences", "--json",
                          WindowsPath(changed)});
    EXPECT_EQ(run.code, 3) << run.out << run.err;
    EXPECT_NE(run.out.find("\"result\":\"chip-fault\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Verify Error ADDRESS=00064"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"differences\""), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << "a JSON line ends in a bare line feed";
}

TEST_F(QvprogWine, GangOfTwoReadsOneFilePerPort) {
    std::string one = Pattern(0x2000, 3), two = Pattern(0x2000, 4);
    std::string oneFile = SimTempPath("one.bin"), twoFile = SimTempPath("two.bin");
    Spill(oneFile, one);
    Spill(twoFile, two);
    ASSERT_EQ(Qvprog({"write", "-p", "COM1", "-d", "27C64", WindowsPath(oneFile)}).code, 0);
    ASSERT_EQ(Qvprog({"write", "-p", "COM2", "-d", "27C64", WindowsPath(twoFile)}).code, 0);
    // A blank in the path: each member's command line must quote it.
    std::string folder = SimTempPath("gang dir");
    mkdir(folder.c_str(), 0755);
    const struct {
        std::string port1, port2, tag2;
    } gangs[] = {{"COM1", "COM2", "COM2"}, {"COM2", "\\\\.\\COM12", "COM12"}};
    for (const auto &g : gangs) {
        Outcome run = Qvprog({"read", "-p", g.port1, "-p", g.port2, "-d", "27C64",
                              WindowsPath(folder + "/chip.bin")});
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("qvprog read: 2 of 2 programmers succeeded\n"), std::string::npos)
            << run.out;
        EXPECT_TRUE(Slurp(folder + "/chip-" + g.port1 + ".bin") == (g.port1 == "COM1" ? one : two))
            << g.port1;
        EXPECT_TRUE(Slurp(folder + "/chip-" + g.tag2 + ".bin") == (g.tag2 == "COM2" ? two : one))
            << g.port2;
    }
    // One member fails: its own exit code in its result, 5 for the gang.
    Outcome mixed = Qvprog({"probe", "-p", "COM2", "-p", "COM9", "--json"});
    EXPECT_EQ(mixed.code, 5) << mixed.out << mixed.err;
    EXPECT_NE(mixed.out.find("{\"port\":\"COM9\",\"command\":\"probe\",\"result\":\"link-fault\","
                             "\"exit\":4"),
              std::string::npos)
        << mixed.out;
    EXPECT_NE(mixed.out.find("{\"port\":\"COM2\",\"command\":\"probe\",\"result\":\"ok\""),
              std::string::npos)
        << mixed.out;
    EXPECT_NE(mixed.err.find("qvprog probe: 1 of 2 programmers succeeded; failed: COM9 (exit 4)"),
              std::string::npos)
        << mixed.err;
}

TEST_F(QvprogWine, ConsoleShowsTheBarAndTheCharacters) {
    std::string file = SimTempPath("console.bin");
    Spill(file, Pattern(0x2000, 5));
    Outcome run = QvprogOnTerminal({"write", "-p", "COM1", "-d", "27C64", WindowsPath(file)});
    EXPECT_EQ(run.code, 0) << run.out;
    // The console's characters reach the terminal as UTF-8: "～" whole, not its code page bytes.
    EXPECT_NE(run.out.find("Send (00000H\xEF\xBD\x9E"
                           "01FFFH)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("\x81\x60"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[########################] 100%"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("COM1: write OK"), std::string::npos) << run.out;
}
} // namespace

TEST_F(QvprogWine, JobNewAndShowWithWindowsPathsAndARunThatNeedsTheLog) {
    std::string dir = SimTempPath("jobdir");
    mkdir(dir.c_str(), 0755);
    std::string data = dir + "/boot.bin", job = dir + "/boot.qvjob";
    Spill(data, Pattern(0x2000, 3));
    unlink(job.c_str());
    Outcome made = Qvprog({"job", "new", WindowsPath(job), "--model", "33", "-d", "27C64", "--file",
                           WindowsPath(data)});
    ASSERT_EQ(made.code, 0) << made.out << made.err;
    // The job is named by its file's stem and names its data from its own folder, as on Linux.
    std::string text = Slurp(job);
    EXPECT_NE(text.find("Name=boot\n"), std::string::npos) << text;
    EXPECT_NE(text.find("File=boot.bin\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << "the job file has the Linux tool's line ends";

    Outcome shown = Qvprog({"job", "show", WindowsPath(job)});
    EXPECT_EQ(shown.code, 0) << shown.out << shown.err;
    EXPECT_NE(shown.out.find("The image has the checksums the job expects."), std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("Log:      " + WindowsPath(dir) + "\\boot.qvlog"), std::string::npos)
        << shown.out;

    // The job's log is made beside it, and a run takes it up; a port with nothing behind it is
    // a link fault, recorded in that log.
    Outcome run = Qvprog({"run", WindowsPath(job), "-p", "COM9"});
    EXPECT_EQ(run.code, 4) << run.out << run.err;
    std::string error;
    std::unique_ptr<ProductionLog> log = OpenProductionLog(dir + "/boot.qvlog", error);
    ASSERT_TRUE(log) << error;
    std::vector<ChipRecord> records;
    ASSERT_TRUE(log->Records("boot", "", records, error)) << error;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].port, "COM9");
    EXPECT_EQ(records[0].exitCode, 4);
}

TEST_F(QvprogWine, JobNewAndShowUnderJapaneseNames) {
    // "ジョブ" and "データ": in no ANSI code page of the prefix, so only wide paths find them.
    const std::string jobName = "\xE3\x82\xB8\xE3\x83\xA7\xE3\x83\x96";
    const std::string dataName = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.bin";
    std::string dir = SimTempPath("jobs " + jobName);
    mkdir(dir.c_str(), 0755);
    std::string data = dir + "/" + dataName, job = dir + "/" + jobName + ".qvjob";
    Spill(data, Pattern(0x2000, 6));
    unlink(job.c_str());
    Outcome made = Qvprog({"job", "new", WindowsPath(job), "--model", "33", "-d", "27C64", "--file",
                           WindowsPath(data)});
    ASSERT_EQ(made.code, 0) << made.out << made.err;
    std::string text = Slurp(job);
    EXPECT_NE(text.find("Name=" + jobName + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("File=" + dataName + "\n"), std::string::npos) << text;

    Outcome shown = Qvprog({"job", "show", WindowsPath(job)});
    EXPECT_EQ(shown.code, 0) << shown.out << shown.err;
    EXPECT_NE(shown.out.find("Job:      " + jobName + " ("), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("Data:     " + WindowsPath(dir) + "\\" + dataName), std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("The image has the checksums the job expects."), std::string::npos)
        << shown.out;
}

namespace {
// An 8 KiB EEPROM image with no two neighbouring bytes alike.
std::string EepromImage() {
    return Pattern(0x2000, 9);
}

// The serial numbers a run's output announces ("serial SN0041").
std::vector<unsigned> AnnouncedSerials(const std::string &out) {
    std::vector<unsigned> serials;
    for (std::size_t at = 0; (at = out.find("serial SN", at)) != std::string::npos; at += 9)
        serials.push_back(static_cast<unsigned>(std::stoul(out.substr(at + 9, 4))));
    return serials;
}

// The job's log as a Linux station reads it.
std::vector<SerialEntry> LogSerials(const std::string &logFile) {
    std::string error;
    std::unique_ptr<ProductionLog> log = OpenProductionLog(logFile, error);
    std::vector<SerialEntry> out;
    EXPECT_TRUE(log) << error;
    if (log) {
        EXPECT_TRUE(log->Serials("boot", out, error)) << error;
    }
    return out;
}
} // namespace

// Production stations on one log, some of them Windows ones: each chip's number handed out once
// whichever qvprog takes it, and the log read and continued from either side.
class QvprogWineLog : public QvprogWine {
protected:
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::string dir, data, job, logFile;

    void SetUp() override {
        static int count = 0;
        dir = SimTempPath("winlog" + std::to_string(++count));
        mkdir(dir.c_str(), 0755);
        data = dir + "/boot.bin";
        job = dir + "/boot.qvjob";
        logFile = dir + "/boot.qvlog";
        Spill(data, EepromImage());
    }
    void TearDown() override {
        for (auto &sim : sims)
            sim->Stop();
    }
    // A simulated Quorvel-33 that keeps its chip in `dump`; its terminal.
    std::string Programmer(const std::string &dump) {
        sims.push_back(std::make_unique<SimProcess>());
        EXPECT_TRUE(sims.back()->Start({"--model", "33", "--dump", dump}, dump + ".wire"))
            << sims.back()->Error();
        return sims.back()->TerminalPath();
    }
    // The EEPROM job: erase, program, a six-byte "SN" number at 1FF0 from 41; made by the Windows
    // or the Linux qvprog, which makes its log.
    void NewJob(bool onWindows) {
        const std::vector<std::string> rest = {"--model", "33",
                                               "-d",      "MBM28C64",
                                               "--erase", "--serial-at",
                                               "1FF0",    "--serial-length",
                                               "6",       "--serial-encoding",
                                               "decimal", "--serial-prefix",
                                               "SN",      "--serial-first",
                                               "41"};
        std::vector<std::string> args = {"job", "new", onWindows ? WindowsPath(job) : job, "--file",
                                         onWindows ? WindowsPath(data) : data};
        args.insert(args.end(), rest.begin(), rest.end());
        Outcome made = onWindows ? Qvprog(args) : LinuxQvprog(args);
        ASSERT_EQ(made.code, 0) << made.out << made.err;
    }
    // The image a chip with number `n` holds.
    std::string WithSerial(unsigned n) {
        std::string want = EepromImage();
        char text[8];
        std::snprintf(text, sizeof text, "SN%04u", n);
        want.replace(0x1FF0, 6, text);
        return want;
    }
};

TEST_F(QvprogWineLog, WindowsAndLinuxRunsAtOnceTakeDistinctNumbers) {
    NewJob(true);
    const std::string dumpA = dir + "/a.chip", dumpB = dir + "/b.chip", dumpL = dir + "/l.chip";
    MapComPorts({{3, Programmer(dumpA)}, {4, Programmer(dumpB)}});
    const std::string linuxPort = Programmer(dumpL);
    // Two Windows stations and a Linux one, each running chip after chip, all at once on the one
    // log.
    constexpr unsigned kStations = 3, kChips = 4;
    struct Run {
        Outcome outcome;
        Clock::time_point start, end;
    };
    std::vector<Run> runs[kStations];
    auto station = [&](unsigned which) {
        for (unsigned i = 0; i < kChips; ++i) {
            Run run;
            run.start = Clock::now();
            run.outcome =
                which == 2 ? LinuxQvprog({"run", job, "-p", linuxPort})
                           : Qvprog({"run", WindowsPath(job), "-p", which == 0 ? "COM3" : "COM4"});
            run.end = Clock::now();
            runs[which].push_back(run);
        }
    };
    std::thread second(station, 1), third(station, 2);
    station(0);
    second.join();
    third.join();
    std::set<unsigned> taken;
    for (unsigned which = 0; which < kStations; ++which) {
        for (const Run &run : runs[which]) {
            EXPECT_EQ(run.outcome.code, 0) << run.outcome.out << run.outcome.err;
            for (unsigned n : AnnouncedSerials(run.outcome.out))
                EXPECT_TRUE(taken.insert(n).second) << "number " << n << " handed out twice";
        }
    }
    // The two Windows stations did run at once.
    bool overlapped = false;
    for (const Run &a : runs[0])
        for (const Run &b : runs[1])
            overlapped = overlapped || (a.start < b.end && b.start < a.end);
    EXPECT_TRUE(overlapped);
    EXPECT_EQ(taken.size(), kStations * kChips);
    const std::vector<SerialEntry> serials = LogSerials(logFile);
    ASSERT_EQ(serials.size(), kStations * kChips);
    for (unsigned i = 0; i < serials.size(); ++i) {
        EXPECT_EQ(serials[i].number, 41u + i);
        EXPECT_EQ(serials[i].state, SerialState::Used);
        EXPECT_EQ(taken.count(41u + i), 1u) << 41u + i;
    }
    // Each programmer's chip holds the last number its station announced.
    for (unsigned which = 0; which < kStations; ++which) {
        const std::vector<unsigned> last = AnnouncedSerials(runs[which].back().outcome.out);
        ASSERT_EQ(last.size(), 1u);
        EXPECT_TRUE(Slurp(which == 0   ? dumpA
                          : which == 1 ? dumpB
                                       : dumpL)
                        .substr(0, 0x2000) == WithSerial(last[0]))
            << which;
    }

    // The log, read on Linux and continued there with the next number.
    Outcome report = LinuxQvprog({"log", job});
    EXPECT_EQ(report.code, 0) << report.out << report.err;
    EXPECT_NE(report.out.find("Job boot: 12 chips"), std::string::npos) << report.out;
    EXPECT_NE(report.out.find("COM3"), std::string::npos) << report.out;
    EXPECT_NE(report.out.find("COM4"), std::string::npos) << report.out;
    Outcome linux = LinuxQvprog({"run", job, "-p", linuxPort});
    EXPECT_EQ(linux.code, 0) << linux.out << linux.err;
    EXPECT_EQ(AnnouncedSerials(linux.out), std::vector<unsigned>{41 + kStations * kChips})
        << linux.out;
    EXPECT_TRUE(Slurp(dumpL).substr(0, 0x2000) == WithSerial(41 + kStations * kChips));
}

TEST_F(QvprogWineLog, ALinuxLogGoesOnUnderWindowsAndBack) {
    NewJob(false);
    const std::string dumpL = dir + "/linux.chip", dumpW = dir + "/windows.chip";
    const std::string linuxPort = Programmer(dumpL);
    MapComPorts({{3, Programmer(dumpW)}});
    const struct {
        bool windows;
        unsigned serial;
    } chips[] = {{false, 41}, {true, 42}, {true, 43}, {false, 44}, {true, 45}};
    for (const auto &c : chips) {
        Outcome run = c.windows ? Qvprog({"run", WindowsPath(job), "-p", "COM3"})
                                : LinuxQvprog({"run", job, "-p", linuxPort});
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        EXPECT_EQ(AnnouncedSerials(run.out), std::vector<unsigned>{c.serial}) << run.out;
        EXPECT_TRUE(Slurp(c.windows ? dumpW : dumpL).substr(0, 0x2000) == WithSerial(c.serial))
            << c.serial;
    }
    // Either side's report counts the chips of both, in the same words and numbers.
    for (const char *form : {"--text", "--csv", "--json"}) {
        std::vector<std::string> args = {"log", job};
        if (std::string(form) != "--text")
            args.push_back(form);
        Outcome onLinux = LinuxQvprog(args);
        args[1] = WindowsPath(job);
        Outcome onWindows = Qvprog(args);
        EXPECT_EQ(onLinux.code, 0) << onLinux.out << onLinux.err;
        EXPECT_EQ(onWindows.code, 0) << onWindows.out << onWindows.err;
        EXPECT_EQ(onWindows.out, onLinux.out) << form;
        EXPECT_NE(onLinux.out.find("COM3"), std::string::npos) << onLinux.out;
        EXPECT_NE(onLinux.out.find(linuxPort), std::string::npos) << onLinux.out;
    }
    EXPECT_NE(LinuxQvprog({"log", job}).out.find("Job boot: 5 chips"), std::string::npos);
}

TEST_F(QvprogWineLog, ACopyOfTheLogInItsPlaceIsRefusedBeforeAnyPort) {
    NewJob(true);
    MapComPorts({{3, Programmer(dir + "/a.chip")}});
    Outcome first = Qvprog({"run", WindowsPath(job), "-p", "COM3"});
    ASSERT_EQ(first.code, 0) << first.out << first.err;
    // The log copied aside and the copy put in its place: the same path, another file, whose
    // counter would hand out numbers the original may hand out again.
    const std::string copy = dir + "/copy.qvlog";
    Spill(copy, Slurp(logFile));
    ASSERT_EQ(rename(copy.c_str(), logFile.c_str()), 0);
    const std::size_t wireBefore = sims.back()->ReadLog().size();
    Outcome run = Qvprog({"run", WindowsPath(job), "-p", "COM3"});
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("is a copy of log"), std::string::npos) << run.err;
    EXPECT_EQ(sims.back()->ReadLog().size(), wireBefore) << "nothing goes to the programmer";
    // Taken up on purpose, the copy is the log and its numbering goes on.
    Outcome adopt = Qvprog({"job", "adopt-log", WindowsPath(job)});
    ASSERT_EQ(adopt.code, 0) << adopt.out << adopt.err;
    Outcome again = Qvprog({"run", WindowsPath(job), "-p", "COM3"});
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    EXPECT_EQ(AnnouncedSerials(again.out), std::vector<unsigned>{42}) << again.out;
}

TEST_F(QvprogWineLog, ALinuxWriterHoldingTheLogMakesAWindowsRunWaitWithinItsBound) {
    NewJob(true);
    MapComPorts({{3, Programmer(dir + "/a.chip")}});
    // A Linux process in the middle of a write: its lock must hold off the Windows one, which
    // gives up after the log's bound (30 s) and touches no chip.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(logFile.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::size_t wireBefore = sims.back()->ReadLog().size();
    const auto start = Clock::now();
    Outcome held = Qvprog({"run", WindowsPath(job), "-p", "COM3"});
    const auto waited = Clock::now() - start;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(held.code, 1) << held.out << held.err;
    EXPECT_NE(held.err.find("database is locked"), std::string::npos) << held.err;
    EXPECT_GE(waited, milliseconds(kLogCallMilliseconds));
    EXPECT_LT(waited, milliseconds(kLogCallMilliseconds + 20000));
    EXPECT_EQ(sims.back()->ReadLog().size(), wireBefore) << "nothing goes to the programmer";
    EXPECT_TRUE(LogSerials(logFile).empty()) << "no number was taken under another's lock";
    // Let go, the log takes the chip.
    Outcome run = Qvprog({"run", WindowsPath(job), "-p", "COM3"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(AnnouncedSerials(run.out), std::vector<unsigned>{41}) << run.out;
}

TEST_F(QvprogWineLog, APostgresLogIsRefusedWithWhatItNeedsBeforeAnyPort) {
    NewJob(true);
    MapComPorts({{3, Programmer(dir + "/a.chip")}});
    const std::size_t wireBefore = sims.back()->ReadLog().size();
    for (const std::string where :
         {"postgresql://qv:secret@127.0.0.1:1/production", "host=127.0.0.1 dbname=production"}) {
        Outcome run = Qvprog({"run", WindowsPath(job), "-p", "COM3", "--log", where});
        EXPECT_EQ(run.code, 1) << where << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find("a PostgreSQL log needs the Linux qvprog"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("secret"), std::string::npos) << "no password shown: " << run.err;
    }
    EXPECT_EQ(sims.back()->ReadLog().size(), wireBefore) << "nothing goes to the programmer";
    EXPECT_TRUE(LogSerials(logFile).empty());
}

TEST_F(QvprogWineLog, AWindowsGangTakesOneNumberForEachChip) {
    NewJob(true);
    const std::string dumpA = dir + "/a.chip", dumpB = dir + "/b.chip";
    MapComPorts({{3, Programmer(dumpA)}, {4, Programmer(dumpB)}});
    Outcome gang = Qvprog({"run", WindowsPath(job), "-p", "COM3", "-p", "COM4"});
    ASSERT_EQ(gang.code, 0) << gang.out << gang.err;
    EXPECT_NE(gang.out.find("2 of 2 programmers succeeded"), std::string::npos) << gang.out;
    const std::string a = Slurp(dumpA).substr(0, 0x2000), b = Slurp(dumpB).substr(0, 0x2000);
    EXPECT_TRUE((a == WithSerial(41) && b == WithSerial(42)) ||
                (a == WithSerial(42) && b == WithSerial(41)));
    const std::vector<SerialEntry> serials = LogSerials(logFile);
    ASSERT_EQ(serials.size(), 2u);
    EXPECT_EQ(serials[0].state, SerialState::Used);
    EXPECT_EQ(serials[1].state, SerialState::Used);
}

// A chip whose record the log refuses after its number was taken waits in the journal beside the
// job, and goes in with its number settled when the log takes records again.
TEST_F(QvprogWineLog, ARecordTheLogRefusesWaitsInTheJournal) {
    NewJob(true);
    MapComPorts({{3, Programmer(dir + "/a.chip")}});
    auto sql = [&](const char *statement) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(logFile.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        sqlite3_close(db);
    };
    sql("CREATE TRIGGER full BEFORE INSERT ON qv_chips BEGIN"
        " SELECT RAISE(ABORT, 'the disk is full'); END");
    const std::string journal = dir + "/boot.qvjournal";
    for (unsigned serial : {41u, 42u}) {
        Outcome run = Qvprog({"run", WindowsPath(job), "-p", "COM3"});
        EXPECT_NE(run.err.find("the disk is full"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("kept in " + WindowsPath(journal)), std::string::npos) << run.err;
        EXPECT_EQ(AnnouncedSerials(run.out), std::vector<unsigned>{serial}) << run.out;
    }
    const std::string kept = Slurp(journal);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 2) << kept;
    for (const SerialEntry &e : LogSerials(logFile))
        EXPECT_EQ(e.state, SerialState::Taken) << e.number;

    // A line that is no chip stays, the journal rewritten around it.
    Spill(journal, kept + "not a chip\n");
    sql("DROP TRIGGER full");
    Outcome next = Qvprog({"run", WindowsPath(job), "-p", "COM3"});
    EXPECT_EQ(next.code, 0) << next.out << next.err;
    EXPECT_NE(next.err.find("2 chips kept in " + WindowsPath(journal)), std::string::npos)
        << next.err;
    EXPECT_EQ(AnnouncedSerials(next.out), std::vector<unsigned>{43}) << next.out;
    const std::vector<SerialEntry> serials = LogSerials(logFile);
    ASSERT_EQ(serials.size(), 3u);
    for (const SerialEntry &e : serials)
        EXPECT_EQ(e.state, SerialState::Used) << e.number;
    EXPECT_EQ(Slurp(journal), "not a chip\n");
    // Nothing of the rewrite is left beside it.
    std::vector<std::string> beside;
    if (DIR *folder = opendir(dir.c_str())) {
        while (const dirent *entry = readdir(folder))
            if (std::string(entry->d_name).rfind("boot.qvjournal.", 0) == 0)
                beside.push_back(entry->d_name);
        closedir(folder);
    }
    EXPECT_TRUE(beside.empty()) << beside.front();
    // The Linux qvprog reads the records the Windows journal kept.
    Outcome report = LinuxQvprog({"log", job});
    EXPECT_NE(report.out.find("Job boot: 3 chips"), std::string::npos) << report.out;
}

// The log file replaced under a Windows run that has it open: the next chip is refused with a
// message, never written into a file nobody reads. The operator answers on a terminal.
TEST_F(QvprogWineLog, ALogReplacedUnderARepeatingRunStopsItsNextChip) {
    NewJob(true);
    MapComPorts({{3, Programmer(dir + "/a.chip")}});
    int master = -1, terminal = -1;
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 160;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, &size), 0);
    pid_t pid = Spawn({"wine", QvprogExe, "run", "--repeat", WindowsPath(job), "-p", "COM3"},
                      terminal, terminal, terminal, true);
    close(terminal);
    ASSERT_GT(pid, 0);
    std::string seen;
    auto drain = [&] {
        pollfd p{master, POLLIN, 0};
        char buffer[4096];
        while (poll(&p, 1, 0) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
    };
    // Wine's console draws each character with its own escape sequences: what it showed is
    // compared without them, and without blanks, which it draws as cursor moves.
    auto shown = [&] {
        std::string text;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (seen[i] == '\x1b' && i + 1 < seen.size() && seen[i + 1] == '[') {
                i += 2;
                while (i < seen.size() && !(seen[i] >= '@' && seen[i] <= '~'))
                    ++i;
            } else if (seen[i] != ' ' && seen[i] != '\r') {
                text += seen[i];
            }
        }
        return text;
    };
    const auto end = Clock::now() + milliseconds(60000);
    while (shown().find("Putthenextchipin") == std::string::npos && Clock::now() < end) {
        drain();
        std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_NE(shown().find("Putthenextchipin"), std::string::npos) << shown();
    // Another file put in the log's place, as a restore from a backup would.
    const std::string other = dir + "/other.qvlog";
    Spill(other, Slurp(logFile));
    ASSERT_EQ(rename(other.c_str(), logFile.c_str()), 0);
    const std::size_t wireBefore = sims.back()->ReadLog().size();
    EXPECT_EQ(write(master, "\r", 1), 1);
    const int code = Reap(pid, milliseconds(60000), drain);
    drain();
    close(master);
    EXPECT_NE(code, 0) << shown();
    EXPECT_NE(shown().find("removedorreplaced"), std::string::npos) << shown();
    // The programmer was set up for the next chip, whose number the log then refused: the
    // chip was neither erased nor written (each chip of the job starts with its erase).
    const std::string after = sims.back()->ReadLog().substr(wireBefore);
    EXPECT_EQ(after.find("CMD ER"), std::string::npos) << after;
    EXPECT_NE(shown().find("serialSN0041"), std::string::npos) << shown();
    EXPECT_EQ(shown().find("SN0042"), std::string::npos) << shown();
}
