// qvprog convert: load INPUT as the program's Open does, save a range as its Save does.
#include "cli/convert_command.h"

#include <cstdio>

#include "cli/command_table.h"
#include "cli/console_ui.h"
#include "cli/exit_codes.h"
#include "cli/image_file.h"
#include "cli/option_parser.h"
#include "files/file_formats.h"
#include "files/format_words.h"
#include "files/file_transfer.h"
#include "platform/console.h"

// Works in two stages. The options and operands are first read into local settings, and a wrong
// one ends the command with a usage error before the image is touched. Then the image is prepared,
// INPUT is loaded into it and one range of it is saved to OUTPUT. The save works from the image
// and not from the loaded file, so what links the two halves is the range: the one given, or else
// the bounds the loader reports.
int RunConvertCommand(const CommandEntry &command, const std::vector<std::string> &args) {
    auto usage = [&](const std::string &text) { return UsageError(command.name, text); };
    std::vector<ParsedOption> options;
    std::vector<std::string> operands;
    std::string error;
    if (!ParseOptions(args, 1, ParserOptions(command), options, operands, error))
        return usage(error);

    // Format 0 means none was given. FormatFromName returns 0 for a name it does not know, so a
    // format the user chose is nonzero here.
    int inFormat = 0, outFormat = 0;
    uint32_t inOffset = 0, outOffset = 0, bufferStart = 0, rangeStart = 0, rangeEnd = 0;
    bool haveRange = false, yes = false, verbose = false, quiet = false, crop = false;
    for (const ParsedOption &o : options) {
        // Options are taken in the order ParseOptions lists them, so a bad value ahead of --help
        // ends in its usage error, while one after it is not looked at.
        if (o.name == "help") {
            PrintCommandHelp(command);
            return ExitSuccess;
        }
        if (o.name == "input-format" || o.name == "output-format") {
            int f = FormatFromName(o.value);
            if (f == 0)
                return usage(UnknownFormatText(o.value));
            (o.name == "input-format" ? inFormat : outFormat) = f;
        } else if (o.name == "offset" || o.name == "input-offset" || o.name == "output-offset" ||
                   o.name == "buffer-start") {
            uint32_t v = 0;
            if (!ParseHexNumber(o.value, v))
                return usage(NoAddressText(o.value, o.name));
            // --offset sets both sides, and the later option wins: --offset 100 --output-offset
            // 200 loads with 0x100 and saves with 0x200, but the other way round both end as
            // 0x100.
            if (o.name == "offset")
                inOffset = outOffset = v;
            else if (o.name == "input-offset")
                inOffset = v;
            else if (o.name == "output-offset")
                outOffset = v;
            else
                bufferStart = v;
        } else if (o.name == "range") {
            if (!ParseHexRange(o.value, rangeStart, rangeEnd))
                return usage(NoRangeText(o.value));
            // A flag of its own, because the zeros the bounds start with cannot tell a range that
            // was not given from one given as zeros.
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
    // Counted only after the option loop, so that --help works without INPUT and OUTPUT.
    if (operands.size() != 2)
        return usage(operands.size() < 2 ? "INPUT and OUTPUT are needed" : "too many operands");
    const std::string &input = operands[0];
    const std::string &output = operands[1];
    // The output's format comes from its name only when the name says one: an unknown name is
    // refused rather than written as binary that the user did not ask for.
    bool formatFromName = outFormat == 0;
    if (formatFromName) {
        outFormat = KnownFormatFromExtension(output);
        if (outFormat == 0)
            return usage("the name '" + output + "' says no output format" +
                         (FileExtension(output).empty() ? std::string()
                                                        : " (" + FileExtension(output) + ")") +
                         ": give -O " + FormatNamesText());
    }
    // A range the image cannot hold is refused before anything is read or written.
    if (haveRange && !CheckImageRange(rangeStart, rangeEnd, error))
        return ErrorExit(ExitFailure, error);

    // Installed before the image is prepared and the file loaded, so that a question raised from
    // here on gets the --yes answer and --quiet already holds.
    UseConsoleUi(yes, quiet);
    // Erased block by block as the load and the save reach it: a small file need not wait for
    // all 8 MiB to be written.
    if (!PrepareImage(error, ImageErase::AsReached))
        return ErrorExit(ExitFailure, error);
    LoadedFile loaded;
    // A failure here can promise that nothing was written, as OUTPUT is first handed on in the
    // save below.
    if (!LoadImageFile(input, {inFormat, inOffset, bufferStart, quiet, crop}, loaded, error))
        return ErrorExit(ExitFailure, error + "; nothing written");
    // low and high are used only once storedAny is known to be true. A file with bytes at 0x100
    // and 0x1FF alone saves all of 100-1FF, the gap as the image holds it.
    if (!haveRange) {
        if (!loaded.storedAny)
            return ErrorExit(ExitFailure, "'" + input + "' put no bytes into the image (read as " +
                                              FormatTitle(loaded.format) +
                                              "); give --range to save anyway");
        rangeStart = loaded.low;
        rangeEnd = loaded.high;
    }
    // Tests only `verbose`, so --quiet does not silence it. The title comes from loaded.format
    // because inFormat may still be 0.
    if (verbose)
        PrintText(stderr, "qvprog: read %s (%s, %u bytes) into the image\n", input.c_str(),
                  FormatTitle(loaded.format), loaded.size);
    // Told before the save, so the user learns which format was picked even when the save then
    // fails.
    if (formatFromName && !quiet)
        PrintText(stderr,
                  "qvprog: writing %s as %s, as its extension %s says (-O chooses another)\n",
                  output.c_str(), FormatTitle(outFormat), FileExtension(output).c_str());
    if (!SaveImageRange(output, outFormat, rangeStart, rangeEnd, outOffset, error))
        return ErrorExit(ExitFailure, error);
    if (verbose)
        PrintText(stderr, "qvprog: wrote image %s-%s to %s (%s)\n", HexText(rangeStart).c_str(),
                  HexText(rangeEnd).c_str(), output.c_str(), FormatTitle(outFormat));
    return ExitSuccess;
}
