// qvprog's hidden --completion-table: the command table as plain words for the completion.
#include "cli/completion_table.h"

#include <cctype>
#include <string>

#include "cli/command_table.h"
#include "files/file_formats.h"

namespace {
// An option without a help line of its own is still a user's option when another option's line
// names it (--go-on beside --force); one that no line names is not for users (--gang-member).
bool ShownInHelp(const CommandEntry &command, const OptionDef &option) {
    if (option.help != nullptr)
        return true;
    const std::string name = std::string("--") + option.longName;
    for (const OptionGroup *group : command.options)
        for (const OptionDef &d : *group) {
            if (d.help == nullptr)
                continue;
            const std::string help = d.help;
            for (size_t at = help.find(name); at != std::string::npos;
                 at = help.find(name, at + 1)) {
                const size_t after = at + name.size();
                if (after == help.size() || (help[after] != '-' && !std::isalnum(help[after])))
                    return true;
            }
        }
    return false;
}
} // namespace

void PrintCompletionTable(FILE *out) {
    for (const CommandEntry &c : CommandTable()) {
        std::fputs(c.name, out);
        if (c.subcommands != nullptr)
            std::fprintf(out, " %s", c.subcommands);
        for (const OptionGroup *group : c.options)
            for (const OptionDef &d : *group) {
                if (!ShownInHelp(c, d))
                    continue;
                std::fprintf(out, " --%s", d.longName);
                if (d.shortName != 0)
                    std::fprintf(out, ",-%c", d.shortName);
                if (d.takesValue)
                    std::fputc('=', out);
            }
        std::fputc('\n', out);
    }
}

void PrintCompletionFormats(FILE *out) {
    for (const FileFormatEntry &entry : FileFormats)
        std::fprintf(out, &entry == FileFormats ? "%s" : " %s", entry.name);
    std::fputc('\n', out);
}
