// qvprog convert: load INPUT as the program's Open does, save a range as its Save does.
#include "cli/convert_command.h"

#include <cstdio>

#include "cli/console_ui.h"
#include "cli/image_file.h"
#include "cli/option_parser.h"
#include "files/file_formats.h"
#include "files/file_transfer.h"

const char *const ConvertSummary =
    "convert a data file between Intel HEX, Motorola S, Tektronix hex and binary";

namespace {
const char *const Help =
    "Usage: qvprog convert [options] INPUT OUTPUT\n"
    "\n"
    "Loads INPUT into an 8 MiB image erased to FF, exactly as the program's Open does, and\n"
    "saves a range of the image to OUTPUT exactly as its Save does. OUTPUT is replaced only\n"
    "once it has been written completely.\n"
    "\n"
    "Options:\n"
    "  -I, --input-format FMT    format of INPUT (default: guessed from its first byte as the\n"
    "                            program does: ':' ihex, 'S' srec, '/' tek, anything else bin)\n"
    "  -O, --output-format FMT   format of OUTPUT (default: by its extension: .hex .ihx .ihex\n"
    "                            ihex; .s .srec .s19 .s28 .s37 .mot srec; .tek tek; else bin)\n"
    "      --offset ADDR         \"OffSet Address\" for the load and the save (default 0)\n"
    "      --input-offset ADDR   offset for the load only: file address ADDR lands at the\n"
    "                            buffer start, lower file addresses are ignored\n"
    "      --output-offset ADDR  offset for the save only: added to every image address\n"
    "  -b, --buffer-start ADDR   \"Buffer Start Address\" of the load (default 0)\n"
    "  -r, --range START:END     image range to save, both ends included (default: from the\n"
    "                            lowest to the highest image address the load stored)\n"
    "      --crop                when part of INPUT lies outside the 8 MiB image, convert\n"
    "                            what fits and say how many bytes were left out (default:\n"
    "                            stop with exit 1, naming the addresses outside and the\n"
    "                            offset that would bring them in)\n"
    "  -y, --yes                 answer Yes to the readers' checksum questions and read on\n"
    "                            (default: No, which ends the load and fails the command)\n"
    "  -v, --verbose             tell what was read and written\n"
    "  -q, --quiet               keep the readers' and writers' warnings quiet\n"
    "  -h, --help                show this help\n"
    "\n"
    "FMT is ihex (intel, hex), srec (motorola, s), tek (tektronix) or bin (binary, raw).\n"
    "Addresses are hexadecimal, with or without 0x. Intel HEX and Motorola S use the offsets;\n"
    "Tektronix hex and binary ignore them, with a warning. Intel HEX output whose file\n"
    "addresses pass 0xFFFFF is written with extended linear address records (type 04); below\n"
    "that, with segment records (type 02). Intel HEX input takes both.\n"
    "\n"
    "Exit status: 0 done; 1 INPUT could not be read or is malformed, part of it lies outside\n"
    "the image (without --crop), or the range cannot be written to OUTPUT (nothing is written\n"
    "then); 2 wrong usage.\n";

int UsageError(const std::string &text) {
    std::fprintf(stderr, "qvprog convert: %s\nTry 'qvprog convert --help'.\n", text.c_str());
    return 2;
}

int Failure(const std::string &text) {
    std::fprintf(stderr, "qvprog: error: %s\n", text.c_str());
    return 1;
}

bool ParseRange(const std::string &text, uint32_t &start, uint32_t &end) {
    std::size_t sep = text.find_first_of(":,");
    if (sep == std::string::npos) {
        // START-END, but not the minus of a "0x" number: the first '-' splits.
        sep = text.find('-');
    }
    if (sep == std::string::npos)
        return false;
    return ParseHexNumber(text.substr(0, sep), start) && ParseHexNumber(text.substr(sep + 1), end);
}

} // namespace

int RunConvertCommand(const std::vector<std::string> &args) {
    static const std::vector<OptionSpec> specs = {
        {'I', "input-format", true}, {'O', "output-format", true}, {0, "offset", true},
        {0, "input-offset", true},   {0, "output-offset", true},   {'b', "buffer-start", true},
        {'r', "range", true},        {'y', "yes", false},          {'v', "verbose", false},
        {'q', "quiet", false},       {'h', "help", false},         {0, "crop", false}};
    std::vector<ParsedOption> options;
    std::vector<std::string> operands;
    std::string error;
    if (!ParseOptions(args, 1, specs, options, operands, error))
        return UsageError(error);

    int inFormat = 0, outFormat = 0;
    uint32_t inOffset = 0, outOffset = 0, bufferStart = 0, rangeStart = 0, rangeEnd = 0;
    bool haveRange = false, yes = false, verbose = false, quiet = false, crop = false;
    for (const ParsedOption &o : options) {
        if (o.name == "help") {
            std::fputs(Help, stdout);
            return 0;
        }
        if (o.name == "input-format" || o.name == "output-format") {
            int f = FormatFromName(o.value);
            if (f == 0)
                return UsageError("unknown format '" + o.value + "' (use ihex, srec, tek or bin)");
            (o.name == "input-format" ? inFormat : outFormat) = f;
        } else if (o.name == "offset" || o.name == "input-offset" || o.name == "output-offset" ||
                   o.name == "buffer-start") {
            uint32_t v = 0;
            if (!ParseHexNumber(o.value, v))
                return UsageError("'" + o.value + "' is no hexadecimal address (--" + o.name + ")");
            if (o.name == "offset")
                inOffset = outOffset = v;
            else if (o.name == "input-offset")
                inOffset = v;
            else if (o.name == "output-offset")
                outOffset = v;
            else
                bufferStart = v;
        } else if (o.name == "range") {
            if (!ParseRange(o.value, rangeStart, rangeEnd))
                return UsageError("'" + o.value + "' is no range START:END in hexadecimal");
            haveRange = true;
        } else if (o.name == "yes") {
            yes = true;
        } else if (o.name == "verbose") {
            verbose = true;
        } else if (o.name == "quiet") {
            quiet = true;
        } else if (o.name == "crop") {
            crop = true;
        }
    }
    if (operands.size() != 2)
        return UsageError(operands.size() < 2 ? "INPUT and OUTPUT are needed"
                                              : "too many operands");
    const std::string &input = operands[0];
    const std::string &output = operands[1];
    if (outFormat == 0)
        outFormat = FormatFromExtension(output);
    // A range the image cannot hold is refused before anything is read or written.
    if (haveRange &&
        !SaveRangeValid(static_cast<int32_t>(rangeStart), static_cast<int32_t>(rangeEnd)))
        return Failure("range " + HexText(rangeStart) + "-" + HexText(rangeEnd) +
                       " is not within the image 0x0-0x7FFFFF with its start not above its end");

    UseConsoleUi(yes, quiet);
    // Erased block by block as the load and the save reach it: a small file need not wait for
    // all 8 MiB to be written.
    if (!PrepareImage(error, ImageErase::AsReached))
        return Failure(error);
    LoadedFile loaded;
    if (!LoadImageFile(input, {inFormat, inOffset, bufferStart, quiet, crop}, loaded, error))
        return Failure(error + "; nothing written");
    if (!haveRange) {
        if (!loaded.storedAny)
            return Failure("'" + input + "' put no bytes into the image (read as " +
                           FormatTitle(loaded.format) + "); give --range to save anyway");
        rangeStart = loaded.low;
        rangeEnd = loaded.high;
    }
    if (verbose)
        std::fprintf(stderr, "qvprog: read %s (%s, %u bytes) into the image\n", input.c_str(),
                     FormatTitle(loaded.format), loaded.size);
    if (!SaveImageRange(output, outFormat, rangeStart, rangeEnd, outOffset, error))
        return Failure(error);
    if (verbose)
        std::fprintf(stderr, "qvprog: wrote image %s-%s to %s (%s)\n", HexText(rangeStart).c_str(),
                     HexText(rangeEnd).c_str(), output.c_str(), FormatTitle(outFormat));
    return 0;
}
