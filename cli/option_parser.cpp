// GNU-style option reading and hexadecimal numbers for qvprog.
#include "cli/option_parser.h"

#include "cli/nearest_word.h"
#include "files/format_words.h"
#include "jobs/job_file.h"
#include "link/hex_text.h"

namespace {
// Splits a command's arguments into options and operands against its table of OptionSpec, and
// turns typed values into numbers, ranges and byte orders. Short and long spellings both end up
// under the long name, so commands compare one name per option. The readers return false on bad
// input; ParseOptions and ParseByteOrder also word the error, while for hexadecimal values the
// caller picks one of the message functions.
const OptionSpec *FindLong(const std::vector<OptionSpec> &specs, const std::string &name) {
    for (const OptionSpec &s : specs)
        if (name == s.longName)
            return &s;
    return nullptr;
}
const OptionSpec *FindShort(const std::vector<OptionSpec> &specs, char name) {
    for (const OptionSpec &s : specs)
        if (s.shortName != 0 && s.shortName == name)
            return &s;
    return nullptr;
}
} // namespace

// Options keep the order they were typed in and repeats are kept, so a caller that walks the list
// lets the last one win. After a failure both lists may be partly filled.
bool ParseOptions(const std::vector<std::string> &args, std::size_t first,
                  const std::vector<OptionSpec> &specs, std::vector<ParsedOption> &options,
                  std::vector<std::string> &operands, std::string &error) {
    bool onlyOperands = false;
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // A lone "-" and an empty argument are shorter than two characters and so count as
        // operands.
        if (onlyOperands || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyOperands = true;
            continue;
        }
        const OptionSpec *spec = nullptr;
        std::string value;
        bool hasValue = false;
        if (arg[1] == '-') {
            std::string name = arg.substr(2);
            // The first '=' splits, so a value may hold more of them: "--log=a=b" gives the name
            // "log" and the value "a=b".
            std::size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                // "--job=" counts as having a value, an empty one, and so does not take the next
                // argument.
                hasValue = true;
            }
            spec = FindLong(specs, name);
            if (spec == nullptr) {
                std::vector<std::string> names;
                for (const OptionSpec &s : specs)
                    names.push_back(s.longName);
                std::string near = NearestWord(name, names);
                error = "unknown option '--" + name + "'" +
                        (near.empty() ? std::string() : " (did you mean '--" + near + "'?)");
                return false;
            }
            if (hasValue && !spec->takesValue) {
                error = "option '--" + name + "' takes no value";
                return false;
            }
        } else {
            spec = FindShort(specs, arg[1]);
            if (spec == nullptr) {
                error = std::string("unknown option '-") + arg[1] + "'";
                return false;
            }
            // Short flags cannot be bundled: what follows the letter is its value, as in "-Iihex",
            // or an error for a flag.
            if (arg.size() > 2) {
                if (!spec->takesValue) {
                    error = "option '-" + std::string(1, arg[1]) + "' takes no value";
                    return false;
                }
                value = arg.substr(2);
                hasValue = true;
            }
        }
        if (spec->takesValue && !hasValue) {
            if (i + 1 >= args.size()) {
                error = std::string("option '--") + spec->longName + "' needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, even with a leading '-', and the
            // loop then skips it.
            value = args[++i];
        }
        options.push_back({spec->longName, value});
    }
    return true;
}

bool ParseHexNumber(const std::string &text, uint32_t &value) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty())
        return false;
    uint64_t v = 0;
    for (char c : digits) {
        int d = HexDigitValue(c);
        if (d < 0)
            return false;
        v = v * 16 + static_cast<uint64_t>(d);
        // Checked after each digit, so `v` cannot wrap: "100000000" is refused at its ninth digit,
        // while leading zeros do no harm. `value` is written only on success.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

bool ParseHexRange(const std::string &text, uint32_t &start, uint32_t &end) {
    // A colon or comma is looked for before '-', so "0:7FFF" and "0-7FFF" give the same two
    // numbers.
    std::size_t sep = text.find_first_of(":,");
    if (sep == std::string::npos) {
        // START-END, but not the minus of a "0x" number: the first '-' splits.
        sep = text.find('-');
    }
    if (sep == std::string::npos)
        return false;
    // `start` may already be changed when the end is refused, so use neither unless this returns
    // true.
    return ParseHexNumber(text.substr(0, sep), start) && ParseHexNumber(text.substr(sep + 1), end);
}

std::string NoAddressText(const std::string &value, const std::string &option) {
    return "'" + value + "' is no hexadecimal address (--" + option + ")";
}

std::string NoRangeText(const std::string &value) {
    return "'" + value + "' is no range START:END in hexadecimal";
}

std::string UnknownFormatText(const std::string &value) {
    return "unknown format '" + value + "' (use " + FormatNamesText() + ")";
}

std::string NoModeText(const std::string &value) {
    return "mode '" + value + "' is not all, odd or even";
}

bool ParseByteOrder(const std::string &text, std::optional<uint8_t> &order, std::string &error) {
    // A negative number means the word is unknown; `order` then keeps what it held.
    int named = ByteOrderFromName(text);
    if (named < 0) {
        error = "byte order '" + text + "' is not evenlow or evenhigh";
        return false;
    }
    order = static_cast<uint8_t>(named);
    return true;
}
