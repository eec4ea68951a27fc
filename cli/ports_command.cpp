// qvprog ports: the serial ports this machine has, for --port.
#include <cstdio>

#include "cli/command_table.h"
#include "cli/device_commands.h"
#include "cli/exit_codes.h"
#include "cli/option_parser.h"
#include "platform/console.h"
#include "platform/port.h"
#include "platform/visible_text.h"

// Lists the machine's serial ports on stdout, one name a line, with the notice of an empty list on
// stderr so that a script can read stdout as it is. Parsing starts at 1 because args[0] is the
// command's own name.
int RunPortsCommand(const CommandEntry &command, const std::vector<std::string> &args) {
    std::vector<ParsedOption> options;
    std::vector<std::string> operands;
    std::string error;
    if (!ParseOptions(args, 1, ParserOptions(command), options, operands, error))
        return UsageError(command.name, error);
    // Looked at before the operands, so "ports --help x" prints the help instead of a usage error.
    for (const ParsedOption &o : options)
        if (o.name == "help") {
            PrintCommandHelp(command);
            return ExitSuccess;
        }
    if (!operands.empty())
        return UsageError(command.name, "takes no operand");
    const std::vector<std::string> ports = PresentSerialPorts();
    for (const std::string &port : ports)
        WriteText(stdout, VisibleText(port) + "\n");
    // Finding none also ends in ExitFailure, so a script need not count lines.
    if (ports.empty()) {
        WriteText(stderr, "qvprog ports: no serial port found on this machine\n");
        return ExitFailure;
    }
    return ExitSuccess;
}
