// A PostgreSQL server of one test's own (pg_server.sh), for the tests that freeze, stop and
// restart it: doing that to the shared server would stall every other test. It also listens on
// the loopback at a free port, so that TCP is tried as well as the Unix socket.
#pragma once
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "log_test_support.h"

namespace logtest {

// A TCP port on the loopback that nothing listens on just now.
inline int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

class PrivatePgServer {
public:
    // Starts it with its state in `state`; "" when it runs, else why not (`skip` set when the
    // server programs are not installed).
    std::string Start(const std::string &state, bool &skip) {
        state_ = state;
        skip = false;
        if (Script("start", std::to_string(FreePort())) != 0) {
            return "pg_server.sh start failed";
        }
        const std::string unavailable = Slurp(state_ + "/unavailable");
        if (!unavailable.empty()) {
            skip = true;
            return Trimmed(unavailable);
        }
        cluster_ = Trimmed(Slurp(state_ + "/cluster"));
        return cluster_.empty() ? "no cluster" : "";
    }
    ~PrivatePgServer() {
        if (!state_.empty()) {
            Signal(SIGCONT);
            Script("stop");
        }
    }
    // A new database's connection string, over TCP or the socket.
    std::string Database(const std::string &name, bool tcp) {
        const std::string base = Trimmed(Slurp(state_ + "/conninfo"));
        EXPECT_EQ(ServerExec(base, "CREATE DATABASE " + name), "");
        return WithDatabase(Trimmed(Slurp(state_ + (tcp ? "/conninfo_tcp" : "/conninfo"))), name);
    }
    bool Halt() { return Script("halt") == 0; }
    bool Resume() { return Script("resume") == 0; }
    void Freeze() { Signal(SIGSTOP); }
    void Thaw() { Signal(SIGCONT); }

private:
    int Script(const std::string &action, const std::string &extra = "") {
        return std::system(
            ("bash '" PG_SERVER_SCRIPT "' " + action + " '" + state_ + "' " + extra + " >/dev/null")
                .c_str());
    }
    // To the postmaster and every process it started.
    void Signal(int signal) {
        if (cluster_.empty()) {
            return;
        }
        const pid_t postmaster = std::atoi(Slurp(cluster_ + "/data/postmaster.pid").c_str());
        if (postmaster <= 0) {
            return;
        }
        std::vector<pid_t> pids = {postmaster};
        DIR *proc = opendir("/proc");
        for (dirent *entry; proc != nullptr && (entry = readdir(proc)) != nullptr;) {
            const pid_t pid = std::atoi(entry->d_name);
            const std::string stat = pid > 0 ? Slurp("/proc/" + std::to_string(pid) + "/stat") : "";
            const std::size_t close = stat.rfind(')');
            // "pid (name) state ppid ..."
            if (close != std::string::npos && std::atoi(stat.c_str() + close + 4) == postmaster) {
                pids.push_back(pid);
            }
        }
        if (proc != nullptr) {
            closedir(proc);
        }
        for (pid_t pid : pids) {
            kill(pid, signal);
        }
    }

    std::string state_;
    std::string cluster_;
};

} // namespace logtest
