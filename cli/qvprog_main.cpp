// qvprog: the command-line tool over the program's core, for scripted runs. Commands come first
// on the line, each with its own options, so that device commands can join the file ones.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/convert_command.h"

namespace {
struct Command {
    const char *name;
    const char *const *summary;
    int (*run)(const std::vector<std::string> &args);
};

const Command Commands[] = {
    {"convert", &ConvertSummary, RunConvertCommand},
};

void PrintHelp(FILE *out) {
    std::fputs("Usage: qvprog [--help] [--version] COMMAND [options] [arguments]\n"
               "\n"
               "Command-line tool for the Quorvel-11, -22 and -33 programmers and their data "
               "files.\n"
               "\n"
               "Commands:\n",
               out);
    for (const Command &c : Commands)
        std::fprintf(out, "  %-10s %s\n", c.name, *c.summary);
    std::fputs("\nRun 'qvprog COMMAND --help' for the options of a command.\n", out);
}
} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintHelp(stderr);
        return 2;
    }
    const std::string &first = args[0];
    if (first == "-h" || first == "--help" || first == "help") {
        if (first == "help" && args.size() > 1) {
            for (const Command &c : Commands)
                if (args[1] == c.name)
                    return c.run({c.name, "--help"});
        }
        PrintHelp(stdout);
        return 0;
    }
    if (first == "--version" || first == "-V") {
        std::puts("qvprog 1.0");
        return 0;
    }
    for (const Command &c : Commands)
        if (first == c.name)
            return c.run(args);
    std::fprintf(stderr, "qvprog: unknown command '%s'\n\n", first.c_str());
    PrintHelp(stderr);
    return 2;
}
