// qvprog devices: the catalogues as the selection dialog offers them, searched by part of a name
// across every maker.
#include <cctype>
#include <cstdio>

#include "cli/command_table.h"
#include "cli/device_commands.h"
#include "cli/exit_codes.h"
#include "cli/option_parser.h"
#include "cli/terminal_text.h"
#include "devices/device_search.h"
#include "platform/console.h"

namespace {
// `text` padded with blanks to `columns` terminal columns: a full-width character takes two.
std::string Padded(const std::string &text, std::size_t columns) {
    std::size_t width = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            width += c >= 0xE0 ? 2 : 1;
    return width >= columns ? text : text + std::string(columns - width, ' ');
}
} // namespace

int RunDevicesCommand(const CommandEntry &command, const std::vector<std::string> &args) {
    std::vector<ParsedOption> options;
    std::vector<std::string> operands;
    std::string error;
    auto usage = [&](const std::string &text) { return UsageError(command.name, text); };
    if (!ParseOptions(args, 1, ParserOptions(command), options, operands, error))
        return usage(error);
    std::vector<int> models;
    std::string maker;
    bool json = false;
    for (const ParsedOption &o : options) {
        if (o.name == "help") {
            PrintCommandHelp(command);
            return ExitSuccess;
        }
        if (o.name == "model") {
            if (o.value != "11" && o.value != "22" && o.value != "33")
                return usage("model '" + o.value + "' is not 11, 22 or 33");
            models.push_back(std::stoi(o.value));
        } else if (o.name == "maker") {
            maker = o.value;
        } else if (o.name == "json") {
            json = true;
        } else if (o.name == "search") {
            operands.push_back(o.value);
        }
    }
    if (operands.size() > 1)
        return usage("one search TEXT at most");
    if (models.empty())
        models = {11, 22, 33};
    std::string text = operands.empty() ? "" : operands[0];
    int listed = 0;
    for (int model : models) {
        std::vector<DeviceMatch> found = SearchDevices(CatalogueForModel(model), text);
        for (const DeviceMatch &m : found) {
            std::string makerName = Cp932ToUtf8(Trim(m.makerName));
            if (!maker.empty() && !MakerMatches(m.makerName, maker))
                continue;
            std::string size = Trim(m.sizeLabel);
            char code[8];
            std::snprintf(code, sizeof code, "%02X", m.parts.code);
            if (json)
                PrintText(stdout,
                          "{\"model\":%d,\"maker\":%s,\"size\":%s,\"device\":%s,\"type\":%s,"
                          "\"code\":%s}\n",
                          model, JsonString(makerName).c_str(), JsonString(size).c_str(),
                          JsonString(m.parts.name).c_str(), JsonString(m.parts.type).c_str(),
                          JsonString(code).c_str());
            else
                PrintText(stdout, "Quorvel-%d  %s %-18s %-14s %s  %s\n", model,
                          Padded(makerName, 12).c_str(), size.c_str(), m.parts.name.c_str(),
                          m.parts.type.c_str(), code);
            ++listed;
        }
    }
    if (listed == 0) {
        PrintText(stderr, "qvprog devices: no device%s%s\n",
                  text.empty() ? "" : (" containing '" + text + "'").c_str(),
                  maker.empty() ? "" : (" by a maker like '" + maker + "'").c_str());
        return ExitFailure;
    }
    return ExitSuccess;
}
