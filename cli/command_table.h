// qvprog's commands as one table: each command's options, help and handler in one entry, from
// which the parsers, the membership checks and every help text are made.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "cli/option_parser.h"

struct OptionDef {
    char shortName; // 0 when the option has no short form
    const char *longName;
    bool takesValue;
    // The option's lines in the command's help; nullptr when the line before already tells it
    // (--go-on beside --force) or it is not for users (--gang-member).
    const char *help;
};
using OptionGroup = std::vector<OptionDef>;

struct CommandEntry;
using CommandHandler = int (*)(const CommandEntry &command, const std::vector<std::string> &args);

struct CommandEntry {
    const char *name;
    const char *summary;                      // its line in `qvprog --help`
    const char *operands;                     // after "[options]" in the usage line
    const char *description;                  // the help's paragraph under the usage line
    std::vector<const OptionGroup *> options; // in the help's order
    const char *notes;                        // a paragraph after the options; nullptr for none
    const char *exitStatus;
    const char *example; // nullptr for none
    CommandHandler run;
    // Device commands: the core's command it launches (0: probe, which launches none) and
    // whether it takes FILE.
    int commandId;
    bool takesFile;
    // The words the command takes first, blank-separated ("new show" for job); nullptr for none.
    const char *subcommands = nullptr;
};

// Every command in the order `qvprog --help` lists them.
const std::vector<CommandEntry> &CommandTable();
const CommandEntry *FindCommand(const std::string &name);

// Whether `command` takes the option of that long name.
bool TakesOption(const CommandEntry &command, const std::string &longName);
// The options the parser knows for `command`: its own, and for a device command those of every
// device command, so that another command's option is refused by name rather than as unknown.
std::vector<OptionSpec> ParserOptions(const CommandEntry &command);
bool TakesValue(const std::vector<OptionSpec> &specs, const std::string &longName);

// `qvprog --help`.
void PrintToolHelp(FILE *out);
// `qvprog COMMAND --help`, on standard output.
void PrintCommandHelp(const CommandEntry &command);
// "qvprog COMMAND: TEXT" and the hint to its help on standard error; ExitUsage.
int UsageError(const std::string &command, const std::string &text);
// "qvprog: error: TEXT" on standard error; `exit`.
int ErrorExit(int exit, const std::string &text);
