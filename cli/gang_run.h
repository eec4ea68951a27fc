// Gang runs: one device command on several programmers at once. The core keeps the link, the
// device, the range, the image and the user interface as process-wide state, one of each, so each
// port gets a qvprog process of its own (this program run again with that one port); the parent
// only starts them, collects one result each and sums up.
#pragma once
#include <functional>
#include <string>
#include <vector>

// What a port's process reports: its exit code, and the two lines it prints on standard output
// as a gang member (its JSON object, then its line for a person).
struct GangMemberResult {
    std::string port;
    int exit = 0;
    std::string json;
    std::string line;
    bool stopped = false; // it showed no sign of life for the stall limit and was stopped
    std::string output;   // all it wrote, signs of life included
};

// Starts `childArgs(port)` (arguments after the program name) for every port at once, prints each
// port's result as it ends (its JSON object when `json`, else its line) and a summary line unless
// `quiet`; returns ExitSuccess when every port succeeded, else ExitGangFailed. A member that shows
// no sign of life (cli/member_beat.h) for `stallLimitMs` is stopped and its port counted a link
// fault. `results`, when given, gets every port's result in the order of `ports`. `handed` goes
// to every member apart from its command line (RunSelfCopies).
int RunGang(const std::string &command, const std::vector<std::string> &ports,
            const std::function<std::vector<std::string>(const std::string &port)> &childArgs,
            bool json, bool quiet, long stallLimitMs,
            std::vector<GangMemberResult> *results = nullptr, const std::string &handed = "");

// FILE with the port's last path component put before its extension ("chip.hex" on /dev/ttyUSB1
// gives "chip-ttyUSB1.hex", on Windows "\\.\COM12" gives "chip-COM12.hex"), so that a gang read
// writes one file per programmer.
std::string PerPortFileName(const std::string &file, const std::string &port);
