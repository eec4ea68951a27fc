// qvprog.exe as a Windows user runs it: under Wine, in a private prefix, against qvsim on
// pseudo-terminals mapped to the prefix's COM ports, with Windows port names and file paths.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

    // Every chip of a run is recorded, and no log can be opened here: refused before any port.
    Outcome run = Qvprog({"run", WindowsPath(job), "-p", "COM9"});
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("the production log and serial numbers need the Linux qvprog for now"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("COM9"), std::string::npos) << "no port is opened: " << run.err;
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
