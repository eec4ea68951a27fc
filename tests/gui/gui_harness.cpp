// The GUI test harness: Xvfb, the Wine prefix, quorvel.exe and the driver, with deadlines.
#include "gui_harness.h"

#include "driver/driver_protocol.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

namespace {
using Clock = std::chrono::steady_clock;

// The three folders come in as macros from the build; as std::string they can be joined with +
// into the paths below.
const std::string BinaryDir = QV_BINARY_DIR;
const std::string SourceDir = QV_SOURCE_DIR;
const std::string WinBuildDir = QV_WIN_BUILD_DIR;

std::string Prefix() {
    return BinaryDir + "/tests/gui/wineprefix";
}
std::string ProgramPath() {
    return WinBuildDir + "/quorvel.exe";
}
std::string DriverPath() {
    return WinBuildDir + "/tests/gui/driver/qvdriver.exe";
}
std::string LogDir() {
    return BinaryDir + "/tests/gui/logs";
}

// Starts a child with its three standard streams set and returns its pid, or -1 when it could not
// be started. A negative `in` gives the child an empty input; a negative `out` sends its output to
// the log at `errPath`, where its errors go in any case. argv[0] is looked up in PATH, so callers
// can pass "wine" or "bash".
pid_t Spawn(const std::vector<std::string> &args, int in, int out, const std::string &errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0)
        posix_spawn_file_actions_adddup2(&actions, in, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, errPath.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Output and errors may have the same file open twice, each with its own offset. O_APPEND puts
    // each write at the end, so neither overwrites the other nor what earlier runs left.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // Process group 0 means a new group whose number is the child's own pid. That is what lets the
    // callers use kill(-pid, ...) to end the child together with the processes it started, and not
    // the test program with them.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    // The pointers refer to the strings in `args`, which must stay unchanged until posix_spawnp
    // has returned. The list has to end with a null pointer.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // posix_spawnp returns an error number and not -1, and leaves the pid unspecified on failure,
    // so any result but 0 is turned into pid -1.
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
}

// Waits for a child with a deadline; returns its exit status or -1 if it is still running.
int Reap(pid_t pid, Deadline deadline) {
    // The check comes before the look at the clock, so a deadline of 0 still asks once: that is
    // how callers find out whether a child has ended without waiting for it.
    auto end = Clock::now() + deadline;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // A child ended by a signal gives 128 plus its number, as in a shell: SIGKILL, 9, becomes
        // 137. Neither kind of status can be mistaken for the negative results.
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // waitpid fails when there is no such child to collect, for one because an earlier call
        // has already collected it. That is -2, apart from the -1 of a child still running, so
        // callers do not go on to kill a pid that is no longer theirs.
        if (r < 0)
            return -2;
        if (Clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Where the X server keeps its screen (Xvfb -fbdir).
std::string ScreenFolder;

// Runs a helper command to its end, with its output in commands.log. The result is that of Reap,
// and -1 both for a command that did not start and for one that overran its deadline.
int RunAndWait(const std::vector<std::string> &args, Deadline deadline) {
    pid_t pid = Spawn(args, -1, -1, LogDir() + "/commands.log");
    if (pid < 0)
        return -1;
    int status = Reap(pid, deadline);
    if (status == -1) {
        // The whole group is killed, since a script may have commands of its own running. The
        // second Reap collects the killed child so that no zombie stays; `status` keeps its -1.
        kill(-pid, SIGKILL);
        Reap(pid, Deadline(5000));
    }
    return status;
}

// The X server, the prefix and the environment the Wine processes inherit; one per test program.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // A driver that has gone away must fail the test, not kill the test program.
        signal(SIGPIPE, SIG_IGN);
        // mkdir makes one level at a time, so the parent comes first; a folder that is already
        // there makes the call fail, which is ignored. The log folder must exist before the first
        // Spawn, which opens its log file in it.
        mkdir((BinaryDir + "/tests/gui").c_str(), 0755);
        mkdir(LogDir().c_str(), 0755);
        mkdir((BinaryDir + "/tests/gui/screenshots").c_str(), 0755);
        StartXServer();
        // Spawn hands on the environment of this process, so these variables must be set before
        // the first Wine command. The empty override for mscoree and mshtml turns both libraries
        // off, which keeps Wine from offering to install Mono and Gecko.
        setenv("WINEPREFIX", Prefix().c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        // Exit status 0 is the only success: a script that failed, did not start or took more than
        // five minutes fails the assertion.
        int status = RunAndWait(
            {"bash", SourceDir + "/scripts/wine-prefix.sh", Prefix(), "--tests"}, Deadline(300000));
        ASSERT_EQ(status, 0) << "the Wine prefix could not be made";
    }
    // The Wine processes are ended first, while their X server is still there. The server gets
    // SIGTERM and five seconds to end before SIGKILL.
    void TearDown() override {
        RunAndWait({"wineserver", "-k"}, Deadline(20000));
        if (xserver_ > 0) {
            kill(xserver_, SIGTERM);
            if (Reap(xserver_, Deadline(5000)) == -1) {
                kill(xserver_, SIGKILL);
                Reap(xserver_, Deadline(5000));
            }
        }
        // rmdir removes only an empty folder, so the screen file goes first.
        if (!ScreenFolder.empty()) {
            std::remove((ScreenFolder + "/Xvfb_screen0").c_str());
            rmdir(ScreenFolder.c_str());
        }
    }

private:
    // Starts Xvfb on a display number it picks itself and puts that number in DISPLAY. With
    // -displayfd the server writes the number and a newline to the pipe once it is ready: "99\n"
    // becomes ":99". Since the number is not fixed here, test programs running side by side do not
    // compete for one display.
    void StartXServer() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::string fd = std::to_string(fds[1]);
        // The write end must survive into Xvfb, which reports its display number through it.
        fcntl(fds[1], F_SETFD, 0);
        // The server keeps its screen in a file there: the screenshots read it as it shows.
        char folder[] = "/tmp/qv-screen-XXXXXX";
        // mkdtemp writes the name it made over the X's in place, which is why `folder` is an array
        // and not a pointer to a literal.
        ASSERT_NE(mkdtemp(folder), nullptr);
        ScreenFolder = folder;
        xserver_ = Spawn({"Xvfb", "-displayfd", fd, "-fbdir", ScreenFolder, "-screen", "0",
                          "1024x768x24", "-nolisten", "tcp"},
                         -1, -1, LogDir() + "/xvfb.log");
        // Our copy of the write end must go once the server has its own. Otherwise the read below
        // would not see the end of the pipe if Xvfb died without reporting, and the loop would run
        // its full 20 seconds.
        close(fds[1]);
        ASSERT_GT(xserver_, 0) << "Xvfb did not start";
        std::string number;
        auto end = Clock::now() + Deadline(20000);
        while (Clock::now() < end) {
            // Waiting in slices of 100 ms brings the loop back to the deadline even when nothing
            // arrives.
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char c;
                if (read(fds[0], &c, 1) != 1 || c == '\n')
                    break;
                number += c;
            }
        }
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not report its display";
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }

    // -1 until the server has been started, which tells TearDown that there is nothing to stop.
    pid_t xserver_ = -1;
};

::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// The program and the driver of the current test.
pid_t Program = -1;
// Where this test's part of the program's log begins (the log is appended to by every test).
off_t ProgramLogStart = 0;
std::string ProgramLogPath() {
    return LogDir() + "/program.log";
}
// The same for the driver's log, where Wine's own processes write when the driver started them.
off_t DriverLogStart = 0;
std::string DriverLogPath() {
    return LogDir() + "/driver.log";
}

// A log that does not exist yet has size 0, so LogSince then shows it from its beginning.
off_t LogSize(const std::string &path) {
    struct stat log {};
    return stat(path.c_str(), &log) == 0 ? log.st_size : 0;
}

// Up to 40 lines of a log from `start` on, indented for a failure message.
std::string LogSince(const std::string &path, off_t start) {
    std::ostringstream out;
    std::ifstream log(path, std::ios::binary);
    // Starting at the size noted when the test began leaves out what earlier tests wrote. A log
    // that cannot be opened gives no lines and an empty result.
    log.seekg(start);
    std::string line;
    for (int lines = 0; std::getline(log, line) && lines < 40; ++lines)
        out << "\n    " << line;
    return out.str();
}
pid_t DriverPid = -1;
// Our ends of the two pipes: commands are written to DriverIn, the driver's standard input, and
// answers are read from DriverOut, its standard output. Both are -1 while no driver runs.
int DriverIn = -1;
int DriverOut = -1;
// Bytes read from the driver but not yet handed out as lines, since one read may bring several
// lines or part of one. It belongs to one driver process and is cleared with it.
std::string DriverPending;

// Asks the driver to quit, gives it five seconds and then kills its group. Does nothing when no
// driver runs, and resets all four driver variables, so that the next Call starts a new one.
void StopDriver() {
    if (DriverPid <= 0)
        return;
    if (DriverIn >= 0) {
        (void)!write(DriverIn, "quit\n", 5);
        close(DriverIn);
    }
    // -1 is the one result that calls for a kill. If Call has already collected the driver's
    // status, Reap gives -2 here and the pid is left alone.
    if (Reap(DriverPid, Deadline(5000)) == -1) {
        kill(-DriverPid, SIGKILL);
        Reap(DriverPid, Deadline(5000));
    }
    if (DriverOut >= 0)
        close(DriverOut);
    DriverPid = -1;
    DriverIn = DriverOut = -1;
    DriverPending.clear();
}

// Starts the driver under Wine with a pipe in each direction; its errors go to driver.log, so they
// cannot mix with the answers.
bool StartDriver() {
    int toDriver[2], fromDriver[2];
    if (pipe(toDriver) != 0 || pipe(fromDriver) != 0)
        return false;
    DriverPid = Spawn({"wine", DriverPath()}, toDriver[0], fromDriver[1], DriverLogPath());
    // The child's ends are closed here so that the driver's side alone holds them: once it is
    // gone, a read gives end of file and a write fails instead of waiting.
    close(toDriver[0]);
    close(fromDriver[1]);
    // Processes spawned later, such as the program under test, must not inherit our ends of the
    // driver's pipes.
    fcntl(toDriver[1], F_SETFD, FD_CLOEXEC);
    fcntl(fromDriver[0], F_SETFD, FD_CLOEXEC);
    DriverIn = toDriver[1];
    DriverOut = fromDriver[0];
    return DriverPid > 0;
}

// Takes the next line from the driver, without its line end, reading more only when DriverPending
// holds no whole line. With "OK\r\nab" pending, the line is "OK" and "ab" stays for the next call.
// Returns false at the deadline or when the driver has closed its output.
bool ReadDriverLine(std::string &line, Clock::time_point end) {
    for (;;) {
        size_t nl = DriverPending.find('\n');
        if (nl != std::string::npos) {
            line = DriverPending.substr(0, nl);
            // A line ending in \r\n must lose the \r too, or its last field would not compare
            // equal to the expected text.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            DriverPending.erase(0, nl + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{DriverOut, POLLIN, 0};
        // A timeout and an interrupted poll both go round again; the test of the time left decides
        // whether to give up.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        ssize_t n = read(DriverOut, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        DriverPending.append(buffer, static_cast<size_t>(n));
    }
}

// Brings the machine back to no Wine process, no program and no driver; it may be called when none
// of them runs. The server goes first, as ending it ends the Wine processes connected to it, and
// the two waits after it then mostly just collect them.
void KillWine() {
    RunAndWait({"wineserver", "-k"}, Deadline(20000));
    if (Program > 0) {
        if (Reap(Program, Deadline(10000)) == -1) {
            kill(-Program, SIGKILL);
            Reap(Program, Deadline(5000));
        }
        Program = -1;
    }
    StopDriver();
}

// Turns one row of the driver's answer into a Window; the order of the fields is fixed by the
// driver. A row with fewer than 13 fields gives a default Window, whose empty handle is what
// callers test for "not found".
Window ParseWindow(const std::vector<std::string> &f) {
    Window w;
    if (f.size() < 13)
        return w;
    w.handle = f[0];
    w.className = f[1];
    w.title = f[2];
    w.visible = f[3] == "1";
    w.enabled = f[4] == "1";
    w.pid = std::atoi(f[5].c_str());
    w.id = std::atoi(f[6].c_str());
    w.left = std::atoi(f[7].c_str());
    w.top = std::atoi(f[8].c_str());
    w.right = std::atoi(f[9].c_str());
    w.bottom = std::atoi(f[10].c_str());
    // The style comes as hexadecimal digits, unlike the decimal numbers before it.
    w.style = std::strtoul(f[11].c_str(), nullptr, 16);
    w.owner = f[12];
    return w;
}

// While a wait polls its condition, the last miss of a lookup lands here instead of failing the
// test; null outside waits.
std::string *WaitMiss = nullptr;

// A lookup that found nothing: inside a wait only noted, outside it a failure of the test.
void Miss(const std::string &what) {
    // With WaitMiss set, the text goes to the innermost wait, which polls again and reports the
    // last one if it times out.
    if (WaitMiss)
        *WaitMiss = what;
    else
        ADD_FAILURE() << what;
}

// Drops the mark of a control's access key, so "&Cancel" compares equal to "Cancel". Each
// ampersand goes, a doubled one included: "A&&B" becomes "AB".
std::string WithoutAmpersand(const std::string &s) {
    std::string out;
    for (char c : s)
        if (c != '&')
            out += c;
    return out;
}
} // namespace

void GuiTest::SetUp() {
    // The program must be gone before its settings file is removed, so that no running copy can
    // write the file back. Each test thus begins without settings unless it writes its own.
    KillWine();
    std::remove(SettingsFilePath().c_str());
}

void GuiTest::TearDown() {
    // The picture has to be taken before KillWine, which takes the windows off the screen. It is
    // named after the suite and the test, so failures of different tests do not overwrite each
    // other.
    if (HasFailure()) {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        Screenshot(BinaryDir + "/tests/gui/screenshots/" + info->test_suite_name() + "." +
                   info->name() + ".png");
    }
    KillWine();
}

// Sends one command to the driver, starting it if need be, and returns the rows of its answer. The
// answer is a header, "OK" with the number of rows, then that many rows; any other header is a
// refusal and goes to Miss. An empty result can therefore mean no rows as well as an error, which
// has then been reported or noted.
std::vector<std::vector<std::string>> GuiTest::Call(const std::vector<std::string> &command,
                                                    Deadline answer) {
    if (DriverPid <= 0 && !StartDriver()) {
        ADD_FAILURE() << "the driver did not start";
        return {};
    }
    std::string line = JoinFields(command) + "\n";
    // SIGPIPE is ignored in SetUp, so a driver that has ended shows up here as a failed write.
    if (write(DriverIn, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        ADD_FAILURE() << "the driver is gone (status " << Reap(DriverPid, Deadline(0)) << ")";
        StopDriver();
        return {};
    }
    // One deadline covers the header and all rows together.
    auto end = Clock::now() + answer;
    std::string header;
    if (!ReadDriverLine(header, end)) {
        ADD_FAILURE() << "the driver did not answer " << command[0];
        // A driver that is late may still answer. Stopping it and clearing its pending bytes keeps
        // that answer from being read as the reply to the next command.
        StopDriver();
        return {};
    }
    std::vector<std::string> fields = SplitFields(header);
    if (fields[0] != "OK") {
        // Unlike the failures above, a refusal may be a passing state, such as a window that
        // closed between two calls, so a surrounding wait can try again.
        Miss("driver: " + command[0] + ": " + (fields.size() > 1 ? fields[1] : ""));
        return {};
    }
    int count = fields.size() > 1 ? std::atoi(fields[1].c_str()) : 0;
    std::vector<std::vector<std::string>> lines;
    for (int i = 0; i < count; ++i) {
        std::string row;
        if (!ReadDriverLine(row, end)) {
            ADD_FAILURE() << "the driver's answer was cut short";
            return lines;
        }
        lines.push_back(SplitFields(row));
    }
    return lines;
}

void GuiTest::StartProgram(const std::vector<std::string> &arguments) {
    // Wine's own error messages (not its notes of what it has not implemented) go to the log, so
    // that a start that goes wrong leaves its reason there.
    ProgramLogStart = LogSize(ProgramLogPath());
    // Both sizes are taken before anything is started, so that the boot's own messages count as
    // part of this test.
    DriverLogStart = LogSize(DriverLogPath());
    // The first Wine process after `wineserver -k` boots the prefix (wineboot, the services, the
    // desktop) and every process waits for that boot before it runs. On a loaded machine the boot
    // alone has taken longer than the program is given to show its window (the program still
    // running, no window of its own, "Failed to start RpcSs service" in Wine's output). The driver
    // goes first and waits the boot out with Wine's own bound for it, so that the deadlines that
    // follow time the program, not Wine.
    if (DriverPid <= 0)
        Call({"windows"}, Deadline(150000));
    // `env` replaces the "-all" from SetUp for this one process tree, and then turns into wine
    // itself, so the pid from Spawn stays the one to wait for.
    std::vector<std::string> command = {"env", "WINEDEBUG=fixme-all", "wine", ProgramPath()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Program = Spawn(command, -1, -1, ProgramLogPath());
    ASSERT_GT(Program, 0) << "wine did not start";
}

std::string GuiTest::WhatTheProgramShows() {
    std::ostringstream out;
    out << "\n  the program: ";
    if (Program <= 0) {
        out << "not started";
    } else {
        // A deadline of 0 makes this a single look. A program found ended has been collected by
        // it, so its pid is forgotten.
        int status = Reap(Program, Deadline(0));
        if (status == -1) {
            out << "still running (process " << Program << ")";
        } else {
            out << "ended with status " << status;
            Program = -1;
        }
    }
    out << "\n  top-level windows (handle, class, title, visible, enabled, process):";
    for (const Window &w : TopLevelWindows())
        out << "\n    " << w.handle << " " << w.className << " \"" << w.title << "\" " << w.visible
            << " " << w.enabled << " " << w.pid;
    out << "\n  Wine's output since the start:" << LogSince(ProgramLogPath(), ProgramLogStart);
    // A crash of one of Wine's own processes lands in the log of whoever started them.
    out << "\n  the driver's Wine output since the start:"
        << LogSince(DriverLogPath(), DriverLogStart);
    return out.str();
}

// Returns the program's exit status, 128 plus the number for a signal, or -1. On a timeout Program
// keeps its pid, so that KillWine can still end the process.
int GuiTest::WaitForExit(Deadline deadline) {
    if (Program <= 0)
        return -1;
    int status = Reap(Program, deadline);
    if (status != -1)
        Program = -1;
    else
        ADD_FAILURE() << "the program did not end in time";
    return status;
}

bool GuiTest::ProgramRunning() {
    // With WNOHANG, waitpid gives 0 for a child that has not ended yet.
    return Program > 0 && waitpid(Program, nullptr, WNOHANG) == 0;
}

std::string GuiTest::PrefixPath() {
    return Prefix();
}

// The name of the Wine user's folder is not known beforehand, so it is searched for; of several
// matches outside Public the last one counts. Before the prefix has such a folder, the name is
// built from USER, or "root" without it.
std::string GuiTest::SettingsFilePath() {
    std::string pattern = Prefix() + "/drive_c/users/*/AppData/Roaming";
    glob_t found{};
    std::string folder;
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            std::string p = found.gl_pathv[i];
            if (p.find("/Public/") == std::string::npos)
                folder = p;
        }
    }
    globfree(&found);
    if (folder.empty()) {
        const char *user = getenv("USER");
        folder = Prefix() + "/drive_c/users/" + (user ? user : "root") + "/AppData/Roaming";
    }
    return folder + "/Brightfen/QVFORWIN/QVFORWIN.INI";
}

void GuiTest::WriteSettingsFile(const std::string &contents) {
    std::string path = SettingsFilePath();
    std::string folder = path.substr(0, path.rfind('/'));
    // The program's folder does not exist until something makes it, and opening the stream would
    // not create it.
    RunAndWait({"mkdir", "-p", folder}, Deadline(10000));
    // Binary mode writes the bytes as given, so the \r\n a test puts in its settings stays as it
    // is.
    std::ofstream(path, std::ios::binary) << contents;
}

std::optional<std::string> GuiTest::ReadSettingsFile() {
    std::ifstream in(SettingsFilePath(), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void GuiTest::MapComPort(int n, const std::string &target) {
    // Wine's mount manager remakes the COM links from this key whenever the prefix starts, so the
    // key and the link must agree. A port left unmapped points nowhere, not at a host device.
    std::string name = "COM" + std::to_string(n);
    // With n = 3 and no target, both the registry value and the link com3 become
    // /nonexistent/COM3.
    std::string where = target.empty() ? "/nonexistent/" + name : target;
    EXPECT_EQ(RunAndWait({"wine", "reg", "add", "HKLM\\Software\\Wine\\Ports", "/v", name, "/d",
                          where, "/f"},
                         Deadline(60000)),
              0);
    std::string link = Prefix() + "/dosdevices/com" + std::to_string(n);
    // symlink fails when the name exists, so the old link goes first. A missing one does not
    // matter.
    unlink(link.c_str());
    if (symlink(where.c_str(), link.c_str()) != 0)
        ADD_FAILURE() << "cannot link " << link;
}

void GuiTest::RestartWine() {
    RunAndWait({"wineserver", "-k"}, Deadline(20000));
    // -k only asks the server to end; -w returns once it has. Without it the next Wine command
    // could meet the old server on its way out.
    RunAndWait({"wineserver", "-w"}, Deadline(20000));
}

void GuiTest::UnmapComPort(int n) {
    // Takes away the registry value and leaves the link in dosdevices alone. The result is not
    // looked at, so a port that had no value does not fail the test.
    RunAndWait({"wine", "reg", "delete", "HKLM\\Software\\Wine\\Ports", "/v",
                "COM" + std::to_string(n), "/f"},
               Deadline(60000));
}

std::string GuiTest::WindowsPath(const std::string &unixPath) {
    // Wine shows the root of the Unix file system as drive Z:, so "/tmp/a.bin" becomes
    // "Z:\tmp\a.bin". The path must be absolute.
    std::string out = "Z:";
    for (char c : unixPath)
        out += c == '/' ? '\\' : c;
    return out;
}

std::vector<Window> GuiTest::TopLevelWindows() {
    std::vector<Window> windows;
    for (const auto &f : Call({"windows"}))
        windows.push_back(ParseWindow(f));
    return windows;
}

std::vector<Window> GuiTest::Children(const Window &parent) {
    std::vector<Window> windows;
    for (const auto &f : Call({"children", parent.handle}))
        windows.push_back(ParseWindow(f));
    return windows;
}

// The first visible window of that class. An empty title matches any title.
std::optional<Window> GuiTest::FindWindow(const std::string &className, const std::string &title) {
    for (const Window &w : TopLevelWindows())
        if (w.visible && w.className == className && (title.empty() || w.title == title))
            return w;
    return std::nullopt;
}

// Polls `condition` every 50 ms until it holds without a miss, and returns false after reporting a
// timeout. The condition runs at least once, even with a deadline of 0, and must be fit to run
// many times.
bool GuiTest::WaitUntil(const std::function<bool()> &condition, const std::string &what,
                        Deadline deadline, const std::function<std::string()> &seen) {
    auto end = Clock::now() + deadline;
    std::string lastMiss;
    for (;;) {
        std::string miss;
        // Waits can be nested: each has its own miss, and the outer one's pointer is put back as
        // soon as the condition has run.
        std::string *outer = WaitMiss;
        WaitMiss = &miss;
        bool held = condition();
        WaitMiss = outer;
        // A condition that met a miss saw an incomplete picture, whatever it answered.
        if (held && miss.empty())
            return true;
        if (!miss.empty())
            lastMiss = miss;
        // After a fatal failure of the test the wait ends early, as more polling could not save
        // it.
        if (Clock::now() >= end || HasFatalFailure()) {
            std::string report = "timed out waiting for " + what;
            if (seen)
                report += "; last seen: " + seen();
            if (!lastMiss.empty())
                report += "; last miss: " + lastMiss;
            // The timeout of an inner wait is only a miss to the outer one, which may still
            // succeed on a later round. Only the outermost wait fails the test.
            if (outer)
                *outer = report;
            else
                ADD_FAILURE() << report;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

Window GuiTest::WaitForWindow(const std::string &className, const std::string &title,
                              Deadline deadline) {
    // Stays empty on a timeout, which WaitUntil has then reported; callers get a Window without a
    // handle.
    Window found;
    WaitUntil(
        [&] {
            auto w = FindWindow(className, title);
            if (w)
                found = *w;
            return w.has_value();
        },
        "window " + className + " \"" + title + "\"", deadline);
    return found;
}

void GuiTest::WaitForWindowGone(const Window &window, Deadline deadline) {
    WaitUntil(
        [&] {
            // A window that is hidden but still exists counts as gone. If the driver refuses the
            // list, the loop sees no windows and answers true, but the miss noted by Call keeps
            // the wait going.
            for (const Window &w : TopLevelWindows())
                if (w.handle == window.handle && w.visible)
                    return false;
            return true;
        },
        "window " + window.title + " to go", deadline);
}

Window GuiTest::WaitForMainWindow(Deadline deadline) {
    Window found;
    bool came = WaitUntil(
        [&] {
            // The window shows (enabled) a moment before start-up makes its status bar.
            auto w = FindWindow("Quorvel", "");
            bool ready = w && w->enabled && FindChild(*w, "msctls_statusbar32").has_value();
            if (ready)
                found = *w;
            return ready;
        },
        "the main window, enabled, with its status bar", deadline);
    if (!came)
        ADD_FAILURE() << "no main window:" << WhatTheProgramShows();
    return found;
}

Window GuiTest::DismissStartupDialogs(Deadline deadline) {
    // One pass: answers the dialogs it sees; true when there were none and the main window is
    // enabled.
    auto settled = [&](Window &main) {
        bool dialog = false;
        // Cleared on each pass, so that a main window seen earlier cannot stand for one that is
        // now disabled or gone.
        main = {};
        for (const Window &w : TopLevelWindows()) {
            if (!w.visible)
                continue;
            if (w.className == "Quorvel" && w.enabled)
                main = w;
            if (w.className != "#32770")
                continue;
            dialog = true;
            // The two pointers below point into this list, which must live until the click.
            std::vector<Window> children = Children(w);
            const Window *cancel = nullptr, *ok = nullptr;
            for (const Window &c : children) {
                if (c.className == "Button" && WithoutAmpersand(c.title) == "Cancel")
                    cancel = &c;
                if (c.className == "Button" && WithoutAmpersand(c.title) == "OK")
                    ok = &c;
            }
            // Cancel comes before OK, so a dialog that has both is left without accepting what it
            // offers.
            if (cancel)
                Click(*cancel);
            else if (ok)
                Click(*ok);
        }
        return !dialog && !main.handle.empty();
    };
    Window found;
    bool settledInTime = WaitUntil(
        [&] {
            if (!settled(found))
                return false;
            // The GUI thread answers only from a message loop: once it has, anything start-up
            // still had to show is on the screen.
            SendMessageTo(found, 0 /* WM_NULL */, 0, 0);
            // The second look catches a dialog that came up between the first and the answer to
            // the message. If it finds one, that dialog is answered and the whole check starts
            // again on the next poll.
            return settled(found);
        },
        "start-up to finish", deadline);
    if (!settledInTime)
        ADD_FAILURE() << "start-up did not finish:" << WhatTheProgramShows();
    return found;
}

// Finds a visible dialog by a control in it, for dialogs that cannot be told apart by class or
// title. Without a title any will do, but an empty title asks for a dialog whose title is empty,
// unlike in FindWindow.
Window GuiTest::WaitForDialogWith(int id, const std::optional<std::string> &title,
                                  Deadline deadline) {
    Window found;
    WaitUntil(
        [&] {
            for (const Window &w : TopLevelWindows()) {
                if (!w.visible || w.className != "#32770" || (title && w.title != *title))
                    continue;
                for (const Window &c : Children(w))
                    if (c.id == id) {
                        found = w;
                        return true;
                    }
            }
            return false;
        },
        "a dialog with control " + std::to_string(id), deadline);
    return found;
}

Window GuiTest::WaitForMessageBox(Deadline deadline) {
    Window found;
    WaitUntil(
        [&] {
            for (const Window &w : TopLevelWindows()) {
                if (!w.visible || w.className != "#32770" || w.title != "Quorvel for Win32")
                    continue;
                // Other dialogs can carry the same caption; one with a child of any of these four
                // ids is not taken for a message box. If the driver refuses the list of children,
                // isBox stays true, but the miss makes WaitUntil look again.
                bool isBox = true;
                for (const Window &c : Children(w))
                    if (c.id == 111 || c.id == 601 || c.id == 801 || c.id == 6100)
                        isBox = false;
                if (isBox) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        "a message box", deadline);
    return found;
}

Window GuiTest::Refresh(const Window &window) {
    // A Window is a snapshot of the moment it was read; this asks again by handle. When the driver
    // gives no row, the result has an empty handle.
    auto lines = Call({"info", window.handle});
    return lines.empty() ? Window{} : ParseWindow(lines[0]);
}

// Returns the first child of the class, with id -1 standing for any id. Finding none is an
// ordinary answer here, while Child makes it a miss.
std::optional<Window> GuiTest::FindChild(const Window &parent, const std::string &className,
                                         int id) {
    for (const Window &w : Children(parent))
        if (w.className == className && (id == -1 || w.id == id))
            return w;
    return std::nullopt;
}

Window GuiTest::Child(const Window &parent, const std::string &className, int id) {
    if (auto w = FindChild(parent, className, id))
        return *w;
    Miss("no child " + className + " " + std::to_string(id) + " in " + parent.className + " " +
         parent.handle);
    return {};
}

Window GuiTest::ChildByText(const Window &parent, const std::string &className,
                            const std::string &text) {
    // The text may be given with or without the access key's ampersand: "OK" finds a button titled
    // "&OK".
    for (const Window &w : Children(parent))
        if (w.className == className && (w.title == text || WithoutAmpersand(w.title) == text))
            return w;
    Miss("no child " + className + " \"" + text + "\"");
    return {};
}

std::vector<std::string> GuiTest::StatusTexts(const Window &mainWindow) {
    std::vector<std::string> texts;
    Window bar = Child(mainWindow, "msctls_statusbar32");
    // Child has already noted the missing bar; stopping here avoids a second message about an
    // empty handle.
    if (bar.handle.empty())
        return texts;
    for (const auto &f : Call({"status", bar.handle}))
        texts.push_back(f.empty() ? "" : f[0]);
    return texts;
}

std::string GuiTest::StatusPart(const Window &mainWindow, size_t part) {
    std::vector<std::string> texts = StatusTexts(mainWindow);
    // Parts count from 0. A part that is not there is a miss, so a wait goes on until the status
    // bar has been divided far enough.
    if (part < texts.size())
        return texts[part];
    Miss("the status bar shows " + std::to_string(texts.size()) + " parts, not part " +
         std::to_string(part));
    return {};
}

std::vector<int> GuiTest::StatusEdges(const Window &mainWindow) {
    std::vector<int> edges;
    Window bar = Child(mainWindow, "msctls_statusbar32");
    if (bar.handle.empty())
        return edges;
    // The same answer that StatusTexts reads, but its second field; a row without one counts as 0,
    // which keeps the edges in step with the parts.
    for (const auto &f : Call({"status", bar.handle}))
        edges.push_back(f.size() > 1 ? std::atoi(f[1].c_str()) : 0);
    return edges;
}

std::vector<MenuItem> GuiTest::Menu(const Window &window) {
    std::vector<MenuItem> items;
    for (const auto &f : Call({"menu", window.handle})) {
        if (f.size() < 4)
            continue;
        MenuItem item;
        item.depth = std::atoi(f[0].c_str());
        // The driver writes "-" for an item without a command id of its own, and atoi would turn
        // that into 0, so it becomes -1.
        item.id = f[1] == "-" ? -1 : std::atoi(f[1].c_str());
        item.separator = f[2] == "separator";
        item.grayed = f[2] == "grayed";
        item.text = f[3];
        // A tab in the text (the key shown beside an item) reaches us as one more field.
        for (size_t i = 4; i < f.size(); ++i)
            item.text += "\t" + f[i];
        items.push_back(item);
    }
    return items;
}

std::vector<ToolbarButton> GuiTest::Toolbar(const Window &mainWindow) {
    std::vector<ToolbarButton> buttons;
    for (const auto &f : Call({"toolbar", Child(mainWindow, "ToolbarWindow32").handle})) {
        if (f.size() < 8)
            continue;
        ToolbarButton b;
        b.command = std::atoi(f[0].c_str());
        b.image = std::atoi(f[1].c_str());
        b.state = std::atoi(f[2].c_str());
        b.style = std::atoi(f[3].c_str());
        b.left = std::atoi(f[4].c_str());
        b.top = std::atoi(f[5].c_str());
        b.right = std::atoi(f[6].c_str());
        b.bottom = std::atoi(f[7].c_str());
        buttons.push_back(b);
    }
    return buttons;
}

void GuiTest::DropFiles(const Window &window, const std::vector<std::string> &windowsPaths) {
    std::vector<std::string> command = {"drop", window.handle};
    command.insert(command.end(), windowsPaths.begin(), windowsPaths.end());
    auto lines = Call(command);
    // These two assertions guard the indexing below: a refused command gives no rows at all.
    ASSERT_FALSE(lines.empty());
    ASSERT_FALSE(lines[0].empty());
    EXPECT_EQ(lines[0][0], "posted");
}

std::string GuiTest::Tooltip(const Window &mainWindow, int command, bool ansi) {
    auto lines = Call({"tooltip", mainWindow.handle, std::to_string(command), ansi ? "A" : "W"});
    return lines.empty() || lines[0].empty() ? "" : lines[0][0];
}

MessageBoxContent GuiTest::ReadMessageBox(const Window &box) {
    MessageBoxContent content;
    content.caption = box.title;
    for (const Window &w : Children(box)) {
        // The message is taken from the static control with id 0xFFFF; other statics in the box
        // are passed over.
        if (w.className == "Static" && w.id == 0xFFFF)
            content.text = w.title;
        // The buttons keep the order in which the driver lists them, with their ampersands
        // removed.
        if (w.className == "Button" && w.visible)
            content.buttons.push_back(WithoutAmpersand(w.title));
    }
    auto icon = Call({"msgboxicon", box.handle});
    content.icon = icon.empty() || icon[0].empty() ? "" : icon[0][0];
    return content;
}

// Measures a window's own font, or the menu font with `menuFont`, and how it draws `characters`.
// Each row begins with a word that says what it holds, so their order does not matter except among
// the glyphs, which are added as they come. Rows that are too short or unknown are skipped,
// leaving the defaults of FontSample.
FontSample GuiTest::Font(const Window &window, const std::string &characters, bool menuFont) {
    FontSample sample;
    for (const auto &f : Call({"font", window.handle, menuFont ? "menu" : "own", characters})) {
        if (f.size() >= 2 && f[0] == "face")
            sample.face = f[1];
        else if (f.size() >= 2 && f[0] == "height")
            sample.height = std::atoi(f[1].c_str());
        else if (f.size() >= 3 && f[0] == "text")
            sample.textWidth = std::atoi(f[1].c_str()), sample.textHeight = std::atoi(f[2].c_str());
        else if (f.size() >= 2 && f[0] == "japanese")
            sample.japaneseFace = f[1] == "1";
        else if (f.size() >= 2 && f[0] == "backslash")
            sample.backslashIsNotYen = f[1] == "1";
        else if (f.size() >= 4 && f[0] == "glyph")
            sample.glyphs.push_back({f[1], f[2] == "1", f[3]});
    }
    return sample;
}

std::string GuiTest::Text(const Window &window) {
    // Reads the text afresh, since window.title still holds what it was when the Window was
    // fetched.
    return Refresh(window).title;
}

void GuiTest::Command(const Window &window, int id) {
    // The answer is not looked at, here and in the other methods that only act: Call itself
    // reports or notes a refusal.
    Call({"command", window.handle, std::to_string(id)});
}

void GuiTest::PressButton(const Window &dialog, const std::string &text) {
    // A button that is not found has been noted by ChildByText, with the caption that was looked
    // for.
    Click(ChildByText(dialog, "Button", text));
}

void GuiTest::Click(const Window &control) {
    Call({"click", control.handle});
}

void GuiTest::SetText(const Window &control, const std::string &text) {
    Call({"settext", control.handle, text});
}

void GuiTest::Key(int virtualKey, const std::string &how) {
    Call({"key", std::to_string(virtualKey), how});
}

void GuiTest::Foreground(const Window &window) {
    Call({"foreground", window.handle});
}

void GuiTest::MoveWindow(const Window &window, int left, int top, int width, int height) {
    // Takes a width and a height, whereas a Window holds its right and bottom edges.
    Call({"move", window.handle, std::to_string(left), std::to_string(top), std::to_string(width),
          std::to_string(height)});
}

void GuiTest::PostMessageTo(const Window &window, unsigned message, long long wParam,
                            long long lParam) {
    Call({"post", window.handle, std::to_string(message), std::to_string(wParam),
          std::to_string(lParam)});
}

long long GuiTest::SendMessageTo(const Window &window, unsigned message, long long wParam,
                                 long long lParam) {
    auto lines = Call({"send", window.handle, std::to_string(message), std::to_string(wParam),
                       std::to_string(lParam)});
    // Gives the result of the message, or 0 when there was no answer, so a 0 alone does not show
    // that the message arrived; the failure or miss from Call does.
    return lines.empty() || lines[0].empty() ? 0 : std::atoll(lines[0][0].c_str());
}

void GuiTest::Screenshot(const std::string &unixPath) {
    // The same picture as scripts/screenshot.sh takes: menus and tooltips come out as shown.
    RunAndWait(
        {"python3", SourceDir + "/scripts/screen-png.py", ScreenFolder + "/Xvfb_screen0", unixPath},
        Deadline(60000));
}
