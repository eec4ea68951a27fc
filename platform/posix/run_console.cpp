// Ctrl-C, the operator's answer and the host name on POSIX: a SIGINT handler, poll on standard
// input, gethostname.
#include "platform/run_console.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "platform/operator_answer.h"

namespace {
volatile sig_atomic_t Requested = 0;
const char *Notice = "";
AnswerLineEnds LineEnds;

void OnInterrupt(int) {
    if (Requested) {
        signal(SIGINT, SIG_DFL);
        raise(SIGINT);
        return;
    }
    Requested = 1;
    ssize_t ignored = write(STDERR_FILENO, Notice, std::strlen(Notice));
    (void)ignored;
}
} // namespace

void CatchStopRequest(const char *notice) {
    Notice = notice;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a read under way returns at once
    sigaction(SIGINT, &action, nullptr);
}

bool StopRequested() {
    return Requested != 0;
}

bool ReadOperatorLine(std::string &line) {
    line.clear();
    for (;;) {
        // A Ctrl-C that comes just before a blocking read would be missed by it: the request is
        // looked at between short waits instead.
        pollfd input{STDIN_FILENO, POLLIN, 0};
        int ready = poll(&input, 1, 100);
        if (Requested)
            return false;
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        char c = 0;
        ssize_t n = ready < 0 ? -1 : read(STDIN_FILENO, &c, 1);
        if (n <= 0 || Requested)
            return false;
        switch (LineEnds.Take(c)) {
        case AnswerByte::EndOfAnswer:
            return true;
        case AnswerByte::Keep:
            line += c;
            break;
        case AnswerByte::Skip:
            break;
        }
    }
}

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "";
    return name;
}
