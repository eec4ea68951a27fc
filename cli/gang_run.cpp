// Gang runs over one qvprog process per port.
#include "cli/gang_run.h"

#include <cstdio>

#include "cli/exit_codes.h"
#include "cli/member_beat.h"
#include "cli/terminal_text.h"
#include "platform/console.h"
#include "platform/data_file.h"
#include "platform/self_copies.h"

namespace {
// A result of the parent's own for a member that gave none.
void ParentsResult(GangMemberResult &result, int exit, const std::string &text) {
    result.exit = exit;
    result.json = "{\"port\":" + JsonString(result.port) +
                  ",\"result\":\"no-result\",\"exit\":" + std::to_string(exit) +
                  ",\"message\":" + JsonString(text) + "}";
    result.line = result.port + ": " + text;
}

// The member's two lines from what it printed and how it ended.
GangMemberResult Finish(const std::string &port, const SelfCopyEnd &end, long stallLimitMs) {
    GangMemberResult result;
    result.port = port;
    result.stopped = end.stopped;
    result.output = end.output;
    if (!end.started) {
        ParentsResult(result, ExitFailure, "cannot start a process: " + end.output);
        return result;
    }
    if (end.stopped) {
        // Whatever it was doing, it no longer talked to its programmer: the link's fault as far
        // as anyone can tell, and the chip may be half done.
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", stallLimitMs / 1000.0);
        ParentsResult(result, ExitLinkFault,
                      std::string("no progress on the port for ") + limit +
                          " s (its stall limit): its qvprog was stopped and the chip is in an "
                          "unknown state");
        return result;
    }
    result.exit = end.exit;
    const std::string output = WithoutBeats(end.output);
    std::size_t firstEnd = output.find('\n');
    if (firstEnd != std::string::npos) {
        result.json = output.substr(0, firstEnd);
        std::string rest = output.substr(firstEnd + 1);
        result.line = rest.substr(0, rest.find('\n'));
    }
    if (result.json.empty()) {
        const int exit = result.exit;
        ParentsResult(result, exit,
                      "qvprog ended with code " + std::to_string(exit) + " without a result");
        if (exit == ExitSuccess)
            result.exit = ExitFailure;
    }
    return result;
}
} // namespace

std::string PerPortFileName(const std::string &file, const std::string &port) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so a plain "COM3" is
    // used whole.
    std::string tag = port.substr(port.find_last_of(PathSeparators) + 1);
    std::size_t slash = file.find_last_of(PathSeparators);
    std::size_t dot = file.find_last_of('.');
    // A dot in a directory name, or one that opens the file name, starts no extension; the tag
    // then goes at the end: "out.d/chip" becomes "out.d/chip-ttyUSB1" and ".hex" becomes
    // ".hex-ttyUSB1".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return file + "-" + tag;
    return file.substr(0, dot) + "-" + tag + file.substr(dot);
}

int RunGang(const std::string &command, const std::vector<std::string> &ports,
            const std::function<std::vector<std::string>(const std::string &port)> &childArgs,
            bool json, bool quiet, long stallLimitMs, std::vector<GangMemberResult> *results,
            const std::string &handed) {
    std::vector<std::vector<std::string>> argLists;
    for (const std::string &port : ports)
        argLists.push_back(childArgs(port));
    std::vector<GangMemberResult> members(ports.size());
    RunSelfCopies(
        argLists, stallLimitMs,
        [&](const SelfCopyEnd &end) {
            GangMemberResult &m = members[end.index];
            m = Finish(ports[end.index], end, stallLimitMs);
            WriteText(stdout, (json ? m.json : m.line) + "\n");
            std::fflush(stdout);
        },
        handed);
    if (results != nullptr)
        results->insert(results->end(), members.begin(), members.end());
    std::size_t succeeded = 0;
    std::string failed;
    for (const GangMemberResult &m : members) {
        if (m.exit == ExitSuccess) {
            ++succeeded;
            continue;
        }
        failed += (failed.empty() ? "" : ", ") + m.port + " (exit " + std::to_string(m.exit) + ")";
    }
    if (!quiet)
        PrintText(json ? stderr : stdout, "qvprog %s: %zu of %zu programmers succeeded%s%s\n",
                  command.c_str(), succeeded, members.size(),
                  failed.empty() ? "" : "; failed: ", failed.c_str());
    return succeeded == members.size() ? ExitSuccess : ExitGangFailed;
}
