// Gang runs over one qvprog process per port.
#include "cli/gang_run.h"

#include <cstdio>

#include "cli/exit_codes.h"
#include "cli/terminal_text.h"
#include "platform/console.h"
#include "platform/data_file.h"
#include "platform/self_copies.h"

namespace {
// The member's two lines from what it printed and how it ended.
GangMemberResult Finish(const std::string &port, const SelfCopyEnd &end) {
    GangMemberResult result;
    result.port = port;
    if (!end.started) {
        std::string text = "cannot start a process: " + end.output;
        result.exit = ExitFailure;
        result.json = "{\"port\":" + JsonString(port) +
                      ",\"result\":\"no-result\",\"exit\":1,\"message\":" + JsonString(text) + "}";
        result.line = port + ": " + text;
        return result;
    }
    result.exit = end.exit;
    std::size_t firstEnd = end.output.find('\n');
    if (firstEnd != std::string::npos) {
        result.json = end.output.substr(0, firstEnd);
        std::string rest = end.output.substr(firstEnd + 1);
        result.line = rest.substr(0, rest.find('\n'));
    }
    if (result.json.empty()) {
        std::string text =
            "qvprog ended with code " + std::to_string(result.exit) + " without a result";
        result.json = "{\"port\":" + JsonString(port) +
                      ",\"result\":\"no-result\",\"exit\":" + std::to_string(result.exit) +
                      ",\"message\":" + JsonString(text) + "}";
        result.line = port + ": " + text;
        if (result.exit == ExitSuccess)
            result.exit = ExitFailure;
    }
    return result;
}
} // namespace

std::string PerPortFileName(const std::string &file, const std::string &port) {
    std::string tag = port.substr(port.find_last_of(PathSeparators) + 1);
    std::size_t slash = file.find_last_of(PathSeparators);
    std::size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return file + "-" + tag;
    return file.substr(0, dot) + "-" + tag + file.substr(dot);
}

int RunGang(const std::string &command, const std::vector<std::string> &ports,
            const std::function<std::vector<std::string>(const std::string &port)> &childArgs,
            bool json, bool quiet) {
    std::vector<std::vector<std::string>> argLists;
    for (const std::string &port : ports)
        argLists.push_back(childArgs(port));
    std::vector<GangMemberResult> members(ports.size());
    RunSelfCopies(argLists, [&](const SelfCopyEnd &end) {
        GangMemberResult &m = members[end.index];
        m = Finish(ports[end.index], end);
        WriteText(stdout, (json ? m.json : m.line) + "\n");
        std::fflush(stdout);
    });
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
