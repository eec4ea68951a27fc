// qvprog: the command-line tool over the program's core, for scripted runs. Commands come first
// on the line, each with its own options, so that device commands can join the file ones.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/completion_table.h"
#include "cli/exit_codes.h"
#include "cli/nearest_word.h"
#include "platform/console.h"

int main(int argc, char **argv) {
    std::vector<std::string> args = StartConsoleProgram(argc, argv);
    if (args.empty()) {
        PrintToolHelp(stderr);
        return ExitUsage;
    }
    const std::string &first = args[0];
    if (first == "-h" || first == "--help" || first == "help") {
        if (first == "help" && args.size() > 1) {
            if (const CommandEntry *c = FindCommand(args[1]))
                return c->run(*c, {c->name, "--help"});
        }
        PrintToolHelp(stdout);
        return ExitSuccess;
    }
    if (first == "--version" || first == "-V") {
        std::puts("qvprog " QV_VERSION);
        return ExitSuccess;
    }
    // Not for users: what the shell completion is made from when the package is built.
    if (first == "--completion-table") {
        PrintCompletionTable(stdout);
        return ExitSuccess;
    }
    if (first == "--completion-formats") {
        PrintCompletionFormats(stdout);
        return ExitSuccess;
    }
    if (const CommandEntry *c = FindCommand(first))
        return c->run(*c, args);
    std::vector<std::string> names;
    for (const CommandEntry &c : CommandTable())
        names.push_back(c.name);
    std::string near = NearestWord(first, names);
    if (!near.empty()) {
        PrintText(stderr,
                  "qvprog: unknown command '%s' (did you mean '%s'?)\nTry 'qvprog --help'.\n",
                  first.c_str(), near.c_str());
        return ExitUsage;
    }
    PrintText(stderr, "qvprog: unknown command '%s'\n\n", first.c_str());
    PrintToolHelp(stderr);
    return ExitUsage;
}
