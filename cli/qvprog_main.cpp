// qvprog: the command-line tool over the program's core, for scripted runs. Commands come first
// on the line, each with its own options, so that device commands can join the file ones.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "cli/device_commands.h"
#include "cli/exit_codes.h"

namespace {
struct Command {
    std::string name;
    std::string summary;
    int (*run)(const std::vector<std::string> &args);
};

std::vector<Command> Commands() {
    std::vector<Command> commands;
    for (const DeviceCommandInfo &c : DeviceCommandList())
        commands.push_back(
            {c.name, c.summary,
             std::string(c.name) == "devices" ? RunDevicesCommand : RunDeviceCommandLine});
    commands.push_back({"convert", ConvertSummary, RunConvertCommand});
    return commands;
}

void PrintHelp(FILE *out) {
    std::fputs("Usage: qvprog [--help] [--version] COMMAND [options] [arguments]\n"
               "\n"
               "Command-line tool for the Quorvel-11, -22 and -33 programmers and their data "
               "files.\n"
               "\n"
               "Commands:\n",
               out);
    for (const Command &c : Commands())
        std::fprintf(out, "  %-10s %s\n", c.name.c_str(), c.summary.c_str());
    std::fputs(
        "\n"
        "Device commands talk to a programmer on a serial port (--port PATH; several --port\n"
        "options run the command on every programmer at once and report one line per port and\n"
        "a summary). They show a progress bar when standard error is a terminal and plain lines\n"
        "otherwise; --quiet leaves only the result, --json prints it as one JSON object per\n"
        "port. The program's settings file is neither read nor written.\n"
        "\n"
        "Exit status: 0 success; 1 a file could not be read or written, part of it lies\n"
        "outside the 8 MiB image (without --crop), or the command was refused before the chip\n"
        "was touched; 2 wrong usage; 3 chip fault (not blank, a verify difference, a write or\n"
        "erase error); 4 link fault (port, silent or garbled programmer); 5 several ports and\n"
        "not all succeeded.\n"
        "\n"
        "Run 'qvprog COMMAND --help' for the options of a command, with an example.\n",
        out);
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
            for (const Command &c : Commands())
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
    for (const Command &c : Commands())
        if (first == c.name)
            return c.run(args);
    std::fprintf(stderr, "qvprog: unknown command '%s'\n\n", first.c_str());
    PrintHelp(stderr);
    return 2;
}
