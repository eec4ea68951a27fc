// No secret leaves the station: a log server named by a job gets a password only when the station
// trusts it (its own settings, or --log on its own command line), whatever PGPASSWORD, a password
// file or the job's own string hold; and a gang's members never carry the log's location on their
// command lines. A fake server on the loopback asks for a cleartext password and keeps what it
// gets.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "logbook/production_log.h"
#include "tests/cli/qvprog_run.h"
#include "tests/logbook/private_pg_server.h"
#include "tests/sim/sim_process.h"
#include "tests/support/test_files.h"

namespace {

// Speaks just enough of the server's side: no to encryption, then a request for a cleartext
// password, then a refusal.
class PasswordCatcher {
public:
    PasswordCatcher() {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (bind(listen_, reinterpret_cast<sockaddr *>(&a), size) == 0 && listen(listen_, 8) == 0 &&
            getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &size) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~PasswordCatcher() {
        stop_ = true;
        thread_.join();
        close(listen_);
    }
    int Port() const { return port_; }
    int Connections() const { return connections_; }
    std::vector<std::string> Passwords() {
        std::lock_guard<std::mutex> lock(mutex_);
        return passwords_;
    }

private:
    static bool ReadFull(int fd, void *to, std::size_t size) {
        auto *p = static_cast<char *>(to);
        while (size > 0) {
            pollfd f{fd, POLLIN, 0};
            if (poll(&f, 1, 5000) <= 0)
                return false;
            const ssize_t n = read(fd, p, size);
            if (n <= 0)
                return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    static void Send(int fd, const std::string &bytes) {
        (void)!write(fd, bytes.data(), bytes.size());
    }
    static std::string Int32(std::uint32_t v) {
        const std::uint32_t n = htonl(v);
        return std::string(reinterpret_cast<const char *>(&n), 4);
    }
    void Client(int fd) {
        for (int packets = 0; packets < 4; ++packets) {
            std::uint32_t length = 0;
            if (!ReadFull(fd, &length, 4) || ntohl(length) < 8 || ntohl(length) > 10000)
                return;
            std::string body(ntohl(length) - 4, '\0');
            if (!ReadFull(fd, body.data(), body.size()))
                return;
            std::uint32_t code = 0;
            std::memcpy(&code, body.data(), 4);
            if (ntohl(code) == 80877103 || ntohl(code) == 80877104) { // SSL or GSS encryption
                Send(fd, "N");
                continue;
            }
            Send(fd, "R" + Int32(8) + Int32(3)); // AuthenticationCleartextPassword
            char type = 0;
            if (!ReadFull(fd, &type, 1) || type != 'p' || !ReadFull(fd, &length, 4) ||
                ntohl(length) < 5 || ntohl(length) > 10000)
                return;
            std::string password(ntohl(length) - 4, '\0');
            if (!ReadFull(fd, password.data(), password.size()))
                return;
            password.resize(password.find('\0'));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                passwords_.push_back(password);
            }
            const std::string fields = std::string("SFATAL") + '\0' + "C28P01" + '\0' +
                                       "Mpassword authentication failed" + '\0' + '\0';
            Send(fd, "E" + Int32(static_cast<std::uint32_t>(4 + fields.size())) + fields);
            return;
        }
    }
    void Serve() {
        while (!stop_) {
            pollfd f{listen_, POLLIN, 0};
            if (poll(&f, 1, 50) <= 0)
                continue;
            const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++connections_;
            Client(fd);
            close(fd);
        }
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> passwords_;
};

class LogSecrets : public ::testing::Test {
protected:
    void SetUp() override {
        static int count = 0;
        dir = SimTempPath("secrets" + std::to_string(++count));
        ASSERT_EQ(0,
                  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/qvprog'").c_str()));
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        unsetenv("PGPASSWORD");
        unsetenv("PGPASSFILE");
        std::string image(0x2000, '\0');
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<char>((i * 5 + (i >> 8)) & 0xFF);
        WriteWholeFile(dir + "/boot.bin", image);
        job = dir + "/boot.qvjob";
    }
    void NewJob(const std::string &where, const std::string &more = "") {
        Outcome made = Qvprog("job new " + job + " --force --model 33 -d MBM28C64 --file " + dir +
                              "/boot.bin --log '" + where + "' " + more);
        ASSERT_EQ(0, made.code) << made.out << made.err;
    }
    // A job whose log is the server at `where`, written without reaching it (job new ties a job
    // only to a log it can open, and these servers never let a station in): the job's own log
    // beside it, then its [Log] section naming the server instead.
    void JobNamingServer(const std::string &where) {
        Outcome made = Qvprog("job new " + job + " --force --model 33 -d MBM28C64 --file " + dir +
                              "/boot.bin");
        ASSERT_EQ(0, made.code) << made.out << made.err;
        const std::string text = ReadWholeFile(job);
        const std::size_t log = text.find("[Log]\n");
        ASSERT_NE(std::string::npos, log) << text;
        WriteWholeFile(job, text.substr(0, log) + "[Log]\nWhere=" + where + "\n");
    }
    void Station(const std::string &text) { std::ofstream(dir + "/qvprog/station.ini") << text; }
    std::string dir, job;
};

TEST_F(LogSecrets, AJobsServerGetsAPasswordOnlyWhenTheStationTrustsIt) {
    PasswordCatcher server;
    ASSERT_GT(server.Port(), 0);
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    const std::string plain = "postgresql://line@" + host + "/prod";
    const std::string withOwn = "postgresql://line:JobSecret2@" + host + "/prod";
    const std::string passfile = dir + "/pgpass";
    std::ofstream(passfile) << "127.0.0.1:" << server.Port() << ":*:*:FileSecret3\n";
    chmod(passfile.c_str(), 0600);
    struct Case {
        const char *what;
        std::string where, station, environment, command, sent;
    };
    const std::string trusted = "[Log]\nTrustedServers=db.example, " + host + "\n";
    const Case cases[] = {
        {"untrusted, PGPASSWORD", plain, "", "PGPASSWORD", "log", ""},
        {"untrusted, a password file", plain, "", "PGPASSFILE", "log", ""},
        {"untrusted, the job's own password", withOwn, "", "", "log", ""},
        {"untrusted, run", plain, "", "PGPASSWORD", "run", ""},
        {"another host trusted", plain, "[Log]\nTrustedServers=127.0.0.1:1\n", "PGPASSWORD", "log",
         ""},
        {"trusted, PGPASSWORD", plain, trusted, "PGPASSWORD", "log", "StationSecret1"},
        {"trusted, a password file", plain, trusted, "PGPASSFILE", "log", "FileSecret3"},
        {"trusted, the job's own password", withOwn, trusted, "", "log", "JobSecret2"},
        {"--log on the station's command line", plain, "", "PGPASSWORD",
         "log --log '" + plain + "'", "StationSecret1"},
    };
    std::size_t before = 0;
    for (const Case &c : cases) {
        JobNamingServer(c.where);
        Station(c.station);
        unsetenv("PGPASSWORD");
        unsetenv("PGPASSFILE");
        if (c.environment == "PGPASSWORD")
            setenv("PGPASSWORD", "StationSecret1", 1);
        else if (c.environment == "PGPASSFILE")
            setenv("PGPASSFILE", passfile.c_str(), 1);
        const int connections = server.Connections();
        const std::string command =
            c.command == "run" ? "run " + job + " -p " + dir + "/no-port" : c.command + " " + job;
        Outcome o = Qvprog(command, 30);
        EXPECT_EQ(1, o.code) << c.what << ": " << o.err;
        EXPECT_GT(server.Connections(), connections) << c.what << ": " << o.err;
        const std::vector<std::string> got = server.Passwords();
        if (c.sent.empty()) {
            EXPECT_EQ(before, got.size()) << c.what << ": " << got.back();
            EXPECT_NE(std::string::npos, o.err.find("does not trust")) << c.what << ": " << o.err;
        } else {
            ASSERT_EQ(before + 1, got.size()) << c.what << ": " << o.err;
            EXPECT_EQ(c.sent, got.back()) << c.what;
        }
        before = got.size();
        for (const char *secret : {"StationSecret1", "JobSecret2", "FileSecret3"})
            EXPECT_EQ(std::string::npos, o.err.find(secret)) << c.what << ": " << o.err;
    }
}

TEST_F(LogSecrets, JobShowMasksEveryFormOfPassword) {
    for (const std::string &where :
         {std::string("postgresql://line:Show1Secret@db.example/prod"),
          std::string("host=db.example dbname=prod password=Show1Secret")}) {
        JobNamingServer(where);
        Outcome shown = Qvprog("job show " + job);
        // The log is checked as a run checks it, and this server cannot be reached: its problem
        // is shown, masked too.
        EXPECT_EQ(1, shown.code) << shown.err;
        EXPECT_NE(std::string::npos, shown.out.find("cannot connect")) << shown.out;
        EXPECT_EQ(std::string::npos, shown.out.find("Show1Secret")) << shown.out;
        EXPECT_EQ(std::string::npos, shown.err.find("Show1Secret")) << shown.err;
        EXPECT_NE(std::string::npos, shown.out.find("****")) << shown.out;
        // A key=value string is the server's location, not a file beside the job.
        EXPECT_EQ(std::string::npos, shown.out.find(dir + "/host=")) << shown.out;
    }
}

// Every process's command line that holds `text`.
std::vector<std::string> CommandLinesWith(const std::string &text) {
    std::vector<std::string> found;
    DIR *proc = opendir("/proc");
    for (dirent *entry; proc != nullptr && (entry = readdir(proc)) != nullptr;) {
        if (std::atoi(entry->d_name) <= 0)
            continue;
        std::string line = ReadWholeFile(std::string("/proc/") + entry->d_name + "/cmdline");
        for (char &c : line)
            if (c == '\0')
                c = ' ';
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    }
    if (proc != nullptr)
        closedir(proc);
    return found;
}

TEST_F(LogSecrets, AGangsMembersCarryNoLogOnTheirCommandLines) {
    logtest::PrivatePgServer server;
    bool skip = false;
    const std::string problem = server.Start(dir + "/pg", skip);
    if (skip)
        GTEST_SKIP() << problem;
    ASSERT_EQ("", problem);
    // The test server takes anyone; the password only has to be there to be seen.
    const std::string where = server.Database("line", false) + "&password=Gang4Secret";
    Station("[Log]\nTrustedServers=" +
            where.substr(where.find("host=") + 5, where.find('&') - where.find("host=") - 5) +
            "\n");
    NewJob(where);
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::string ports;
    for (int i = 0; i < 2; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        ASSERT_TRUE(
            sims.back()->Start({"--model", "33", "--dump", dir + "/chip" + std::to_string(i)},
                               dir + "/wire" + std::to_string(i)))
            << sims.back()->Error();
        ports += " -p " + sims.back()->TerminalPath();
    }
    Outcome gang;
    std::atomic<bool> done{false};
    std::thread run([&] {
        gang = Qvprog("run " + job + ports, 120);
        done = true;
    });
    std::set<std::string> members;
    std::vector<std::string> leaks;
    while (!done) {
        for (const std::string &line : CommandLinesWith(job)) {
            if (line.find("--gang-member") != std::string::npos)
                members.insert(line);
            if (line.find("Gang4Secret") != std::string::npos)
                leaks.push_back(line);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.join();
    for (auto &sim : sims)
        sim->Stop();
    EXPECT_EQ(0, gang.code) << gang.out << gang.err;
    EXPECT_FALSE(members.empty()) << "no member was seen running";
    EXPECT_TRUE(leaks.empty()) << leaks.front();
    EXPECT_EQ(std::string::npos, gang.out.find("Gang4Secret")) << gang.out;
    EXPECT_EQ(std::string::npos, gang.err.find("Gang4Secret")) << gang.err;
    // And each member did reach the log by what it was handed.
    std::string error;
    auto log = OpenProductionLog(where, error);
    ASSERT_NE(log, nullptr) << error;
    std::vector<ChipRecord> records;
    ASSERT_TRUE(log->Records("boot", "", records, error)) << error;
    EXPECT_EQ(2u, records.size());
}

} // namespace
