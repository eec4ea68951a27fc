// Chaos runs: for many seeds, a random model, form, command, device and range meets one fault of
// the simulated programmer at a random position (the command, byte, block or record where it
// strikes), over the in-process simulator through the program's own launch and workers. Whatever
// the seed: a command that reported success left the chip equal to the image over its range; one
// that failed showed exactly one message, gave the main window back enabled with the locks
// released, and the same command then works on a fresh link. The noise runs (Chaos.NoiseSeeds)
// meet line noise instead of the fault: the same promises, and a chip is blamed only where it
// really is not blank or differs. Damage that every sum misses alike is the read-back's to find:
// such a success is run again with the verify that reads back, which must hold to the rule.
//
// QV_CHAOS_SEED=N runs seed N alone; QV_CHAOS_FIRST and QV_CHAOS_COUNT a run of seeds
// (scripts/chaos.sh runs thousands); QV_CHAOS_DRAWING an older drawing (MakeCase); QV_CHAOS_WIRE
// the wire logs of a seed (scripts/chaos.sh --noise runs the noise seeds). A failing seed prints
// the line that runs it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "devices/device_selection.h"
#include "link/connection.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "operations/checks/safer_write.h"
#include "sim/sim_devices.h"
#include "sim/sim_port.h"
#include "tests/operations/sim_command_rig.h"

namespace {

// Byte devices of each model, as their catalogues name them: an EPROM, an EEPROM or flash that
// the erase takes, and one past 64 KiB (the Quorvel-11's segment records).
const RigDevice Quorvel11Devices[] = {
    {0x07, " AMD", "Am27C256", "EP", false},
    {0x09, " TOSHIBA", "TMM27512", "EP", false},
    {0x0A, " HITACHI", "HN27C101", "EP", false},
};
const RigDevice BufferedDevices[] = {
    {0x0E, " ATMEL", "AT28C64", "EE", false},
    {0x23, " AMD", "Am27C256", "EP", false},
    {0x4F, " AMD", "Am28F010", "FE", false},
};
// 16-bit devices: EPROMs of 64K and 256K words, a flash of 128K words that the erase takes, and
// the Quorvel-33's two- and four-bank parts.
const RigDevice WordDevices[] = {
    {0x80, " Macronix", "MX27C1024", "EP", true},  {0xA0, " MITSUBISHI", "M5M27C402", "EP", true},
    {0x9F, " FUJITSU", "MBM29F200B", "FE", true},  {0xB0, " NEC", "uPD27C8000", "EP", true},
    {0xC0, " SGS-THOMSON", "M27C160", "EP", true},
};

enum class FaultKind { Silence, Cut, Unplug, Status, BadCheck };

// One seed's case, drawn from the seed alone.
struct ChaosCase {
    unsigned seed = 0;
    int drawing = 0; // how the seed was turned into a case (see MakeCase)
    const Form *form = nullptr;
    Op op = Op::Read;
    RigDevice device{};
    uint32_t deviceBytes = 0;    // on the chip
    uint32_t start = 0, end = 0; // device addresses: bytes, or words of a 16-bit device
    uint32_t bufferStart = 0;
    int rangeMode = 0;        // 0 ALL, 1 ODD, 2 EVEN
    bool chipDiffers = false; // compare and blank check: one cell of the chip is not the image's
    uint32_t differentAt = 0;
    int busyMs = 0;
    int xoffMs = 0;         // the Quorvel-11 holding the host off after each record it writes
    int splitMs = 0;        // one reply of the run in two parts this far apart
    uint32_t splitDraw = 0; // which reply
    FaultKind kind = FaultKind::Silence;
    uint32_t positionDraw = 0; // where the fault strikes, as a fraction of what there is (of 2^32)
    uint32_t countDraw = 0;
    uint32_t statusDraw = 0;

    uint32_t Length() const { return end - start + 1; }
    uint32_t Width() const { return device.word ? 2 : 1; }
    // The range's bytes on the chip (a word's low byte first) and in the programmer's buffer.
    uint32_t ChipStart() const { return start * Width(); }
    uint32_t Bytes() const { return Length() * Width(); }
    // Where the range's i-th byte lies in the image, from the buffer start: every byte (ALL),
    // every other byte (ODD from 1, EVEN from 0), or for a word device every other word.
    uint32_t ImageOffset(uint32_t i) const {
        if (rangeMode == 0)
            return i;
        const uint32_t odd = rangeMode == 1 ? 1 : 0;
        if (!device.word)
            return 2 * i + odd;
        return 4 * (i / 2) + i % 2 + 2 * odd;
    }
    uint32_t ImageSpan() const { return rangeMode == 0 ? Bytes() : 2 * Bytes(); }
};

uint32_t Draw(std::mt19937 &random, uint32_t low, uint32_t high) {
    return std::uniform_int_distribution<uint32_t>(low, high)(random);
}

// The drawing new seeds use. Drawing 1: byte devices and the whole range (ALL); drawing 2 adds, by
// draws after those of drawing 1, the 16-bit and banked devices of the Quorvel-22/33 and the ODD
// and EVEN modes; drawing 3 lets the blank check of a banked part start in any bank, where drawing
// 2 kept it in the first. A kept seed names the drawing it was found with.
constexpr int CurrentDrawing = 3;

ChaosCase MakeCase(unsigned seed, int drawing) {
    std::mt19937 random(seed);
    ChaosCase c;
    c.seed = seed;
    c.drawing = drawing;
    c.form = &Forms[Draw(random, 0, std::size(Forms) - 1)];
    do {
        c.op = AllOps[Draw(random, 0, std::size(AllOps) - 1)];
    } while (c.form->model == 11 && c.op == Op::Erase); // the Quorvel-11 has no erase command
    c.device = c.form->model == 11 ? Quorvel11Devices[Draw(random, 0, 2)]
                                   : BufferedDevices[Draw(random, 0, 2)];
    // An EPROM's erase is refused before anything is sent, whatever the programmer does.
    if (c.op == Op::Erase && std::string(c.device.type) == "EP")
        c.device = BufferedDevices[0];
    c.deviceBytes = SimDeviceBytes(SimLookupDevice(c.form->model, c.device.code));
    // Mostly short ranges anywhere in the device; now and then one over 64 KiB.
    uint32_t span = Draw(random, 0, 3) == 0 ? 0x12000 : 0x1400;
    c.start = Draw(random, 0, c.deviceBytes - 1);
    if (Draw(random, 0, 3) == 0)
        c.start = 0;
    c.end = std::min(c.deviceBytes - 1, c.start + Draw(random, 0, span - 1));
    switch (Draw(random, 0, 2)) {
    case 0:
        c.bufferStart = c.start;
        break;
    case 1:
        c.bufferStart = 0;
        break;
    default:
        c.bufferStart = Draw(random, 0, ImageSize - c.Length());
        break;
    }
    c.chipDiffers = Draw(random, 0, 1) == 1;
    c.differentAt = c.start + Draw(random, 0, c.Length() - 1);
    c.busyMs = Draw(random, 0, 3) == 0 ? static_cast<int>(Draw(random, 1, 4000)) : 0;
    c.kind = static_cast<FaultKind>(Draw(random, 0, 4));
    c.positionDraw = static_cast<uint32_t>(random());
    c.countDraw = static_cast<uint32_t>(random());
    c.statusDraw = static_cast<uint32_t>(random());
    if (drawing < 2)
        return c;

    if (c.form->model != 11) {
        if (Draw(random, 0, 2) == 0) {
            const size_t choices = c.form->model == 33 ? std::size(WordDevices) : 3;
            c.device =
                c.op == Op::Erase ? WordDevices[2] : WordDevices[Draw(random, 0, choices - 1)];
            const SimDevice device = SimLookupDevice(c.form->model, c.device.code);
            c.deviceBytes = SimDeviceBytes(device);
            const uint32_t units = device.lastAddress + 1;
            c.start = Draw(random, 0, units - 1);
            if (device.banks > 1 && Draw(random, 0, 2) == 0) {
                // Across the end of a bank.
                const uint32_t bank = Draw(random, 1, static_cast<uint32_t>(device.banks) - 1);
                c.start = bank * SimBankUnits(device) - Draw(random, 1, 0x800);
            }
            c.end = std::min(units - 1, c.start + Draw(random, 0, 0x1000));
            if (drawing == 2 && c.op == Op::BlankCheck && device.banks > 1) {
                // Drawn while the blank check of a banked part took the start address as every
                // bank's start: its ranges stayed in the first bank.
                const uint32_t length = c.end - c.start;
                c.start %= SimBankUnits(device);
                c.end = std::min(SimBankUnits(device) - 1, c.start + length);
            }
        }
        const uint32_t mode = Draw(random, 0, 3);
        c.rangeMode = mode < 2 ? 0 : static_cast<int>(mode - 1);
    }
    if (c.bufferStart + c.ImageSpan() > ImageSize)
        c.bufferStart = ImageSize - c.ImageSpan();
    c.differentAt = c.ChipStart() + Draw(random, 0, c.Bytes() - 1);
    if (c.form->model == 11 && Draw(random, 0, 3) == 0)
        c.xoffMs = static_cast<int>(Draw(random, 1, 300));
    if (Draw(random, 0, 3) == 0)
        c.splitMs = static_cast<int>(Draw(random, 1, 3000));
    c.splitDraw = static_cast<uint32_t>(random());
    return c;
}

// A position in [0, n] from a draw.
long Position(uint32_t draw, long n) {
    return static_cast<long>((static_cast<uint64_t>(draw) * static_cast<uint64_t>(n + 1)) >> 32);
}

// What the fault-free run of a case took: its commands in order and the bytes the programmer got.
struct Baseline {
    std::vector<std::string> commands;
    long receivedBytes = 0;
    long sentBytes = 0; // counted only for noise cases
};

// The fault of a case placed against its fault-free run, and what it is, for the report.
std::string PlaceFault(const ChaosCase &c, const Baseline &b, SimConfig &config) {
    char text[160];
    const bool blockForm = c.form->model != 11 && c.form->fast;
    const bool downloads = c.op == Op::Write || c.op == Op::Program || c.op == Op::Compare;
    FaultKind kind = c.kind;
    if (kind == FaultKind::BadCheck && c.form->model != 11 && !blockForm)
        kind = FaultKind::Cut; // the raw transfers carry no check bytes
    if (kind == FaultKind::BadCheck && (c.op == Op::BlankCheck || c.op == Op::Erase))
        kind = FaultKind::Unplug; // nothing with a check byte crosses the line
    switch (kind) {
    case FaultKind::Silence:
        config.silentAfter = Position(c.positionDraw, static_cast<long>(b.commands.size()));
        std::snprintf(text, sizeof text, "silent after %ld commands", config.silentAfter);
        break;
    case FaultKind::Cut:
        config.cutAfter = Position(c.positionDraw, b.receivedBytes);
        std::snprintf(text, sizeof text, "line cut after %ld bytes", config.cutAfter);
        break;
    case FaultKind::Unplug:
        config.unplugAfter = Position(c.positionDraw, b.receivedBytes);
        std::snprintf(text, sizeof text, "unplugged after %ld bytes", config.unplugAfter);
        break;
    case FaultKind::Status: {
        if (b.commands.empty())
            return "no command to strike";
        size_t at =
            static_cast<size_t>(Position(c.positionDraw, static_cast<long>(b.commands.size()) - 1));
        // The replies to the bank selects, BS, TW and CL may carry anything, so the program does
        // not read them; a programmer that does not do such a command and says so in its reply
        // cannot be told from one that does. The fault goes to the next command that is read.
        auto unread = [](const std::string &key) {
            return key == "A0" || key == "A1" || key == "A2" || key == "A3" || key == "BS" ||
                   key == "TW" || key == "CL";
        };
        while (at < b.commands.size() && unread(b.commands[at]))
            ++at;
        if (at == b.commands.size())
            return "no command to strike";
        const std::string key = b.commands[at];
        const long occurrence = std::count(b.commands.begin(), b.commands.begin() + at, key);
        SimForcedError e;
        e.skip = occurrence;
        e.times = 1;
        if (c.form->model == 11) {
            e.status = "NG";
            e.fields = {"00123", "5A"};
        } else {
            static const char *const statuses[] = {"10", "11", "12", "13", "14", "15",
                                                   "20", "21", "22", "30", "32", "34"};
            e.status = statuses[c.statusDraw % std::size(statuses)];
            if (e.status == "10" || e.status == "11" || e.status == "12")
                e.fields = {"00123", "5A", "A5"};
        }
        config.forcedErrors[key] = e;
        std::snprintf(text, sizeof text, "%s %s to %s number %ld", key.c_str(), e.status.c_str(),
                      key.c_str(), occurrence + 1);
        break;
    }
    case FaultKind::BadCheck: {
        const long count = 1 + static_cast<long>(c.countDraw % 6); // five tries, then it gives up
        if (c.form->model == 11) {
            const long records = c.Bytes() / 16 + 2;
            const long record = 1 + Position(c.positionDraw, records);
            if (c.op == Op::Read && c.countDraw % 2 == 0) {
                config.badReadCheck = record;
                std::snprintf(text, sizeof text, "read record %ld with a wrong check", record);
            } else if (c.op == Op::Read) {
                config.dropReadRecord = record;
                std::snprintf(text, sizeof text, "read record %ld left out", record);
            } else {
                config.streamErrorAfter = record - 1;
                config.streamErrorKind = 'H';
                std::snprintf(text, sizeof text, "hex sum error after record %ld", record - 1);
            }
        } else {
            const long blocks = c.Bytes() / 255 + 2;
            const long block = 1 + Position(c.positionDraw, blocks);
            const bool header = c.countDraw % 2 == 0;
            if (!downloads) {
                (header ? config.badUploadHeaders : config.badUploadChecks) = count;
                (header ? config.badUploadHeaderFrom : config.badUploadCheckFrom) = block;
                std::snprintf(text, sizeof text, "%ld upload %ss with a wrong check from %ld",
                              count, header ? "header" : "block", block);
            } else {
                (header ? config.headerNak : config.blockNak) = 'S';
                (header ? config.headerNakCount : config.blockNakCount) = count;
                (header ? config.headerNakFrom : config.blockNakFrom) = block;
                std::snprintf(text, sizeof text, "%ld download %ss answered S from %ld", count,
                              header ? "header" : "block", block);
            }
        }
        break;
    }
    }
    return text;
}

// A rule of line noise that never strikes but counts the bytes of both directions.
SimNoiseRule CountingRule(char direction) {
    SimNoiseRule rule;
    rule.direction = direction;
    rule.rate = 0;
    return rule;
}

// Line noise for a noise case, drawn from its seed apart from MakeCase's draws (so the command,
// device and range are the same as the seed's in RandomSeeds): either one chosen byte damaged
// (now and then a second flip of the same bits further on, which cancels in an 8-bit check), or
// one to three kinds at rates of 1e-5 to 1e-2 a byte, in a window of the command's exchanges.
std::string PlaceNoise(const ChaosCase &c, const Baseline &b, SimConfig &config) {
    std::mt19937 random(c.seed ^ 0x0DDBA11u);
    static const char *const kinds[] = {"flip", "drop", "double"};
    char text[120];
    std::string description = "noise";
    config.noiseSeed = random();
    auto rule = [&](SimNoiseRule r) {
        config.noise.push_back(r);
        std::snprintf(text, sizeof text, " %s:%s", r.direction == 'r' ? "rx" : "tx",
                      kinds[static_cast<int>(r.kind)]);
        description += text;
        if (r.at > 0) {
            std::snprintf(text, sizeof text, "@%ld", r.at);
            description += text;
            if (r.mask != 0) {
                std::snprintf(text, sizeof text, "=%02X", r.mask);
                description += text;
            }
        } else {
            std::snprintf(text, sizeof text, ":%.2g", r.rate);
            description += text;
        }
    };
    if (Draw(random, 0, 1) == 0) {
        SimNoiseRule r;
        r.direction = Draw(random, 0, 1) == 0 ? 'r' : 't';
        r.kind = static_cast<SimNoiseKind>(Draw(random, 0, 2));
        const long bytes = r.direction == 'r' ? b.receivedBytes : b.sentBytes;
        if (bytes == 0)
            return "no bytes to strike";
        r.at = 1 + Position(static_cast<uint32_t>(random()), bytes - 1);
        if (r.kind == SimNoiseKind::Flip)
            r.mask = static_cast<uint8_t>(1u << Draw(random, 0, 7));
        rule(r);
        if (r.kind == SimNoiseKind::Flip && Draw(random, 0, 3) == 0) {
            r.at += Draw(random, 1, 255);
            rule(r);
        }
        return description;
    }
    const uint32_t rules = Draw(random, 1, 3);
    for (uint32_t i = 0; i < rules; ++i) {
        SimNoiseRule r;
        r.direction = Draw(random, 0, 1) == 0 ? 'r' : 't';
        r.kind = static_cast<SimNoiseKind>(Draw(random, 0, 2));
        r.rate = std::pow(10.0, -5.0 + 3.0 * std::uniform_real_distribution<double>(0, 1)(random));
        rule(r);
    }
    const long commands = static_cast<long>(b.commands.size());
    if (commands > 1 && Draw(random, 0, 1) == 0) {
        config.noiseFrom = 1 + Position(static_cast<uint32_t>(random()), commands - 1);
        if (Draw(random, 0, 1) == 0)
            config.noiseTo = config.noiseFrom +
                             Position(static_cast<uint32_t>(random()), commands - config.noiseFrom);
        std::snprintf(text, sizeof text, " in commands %ld-%ld", config.noiseFrom, config.noiseTo);
        description += text;
    }
    std::snprintf(text, sizeof text, " seed %llu",
                  static_cast<unsigned long long>(config.noiseSeed));
    return description + text;
}

std::string Describe(const ChaosCase &c) {
    char text[200];
    static const char *const modes[] = {"ALL", "ODD", "EVEN"};
    std::snprintf(
        text, sizeof text,
        "drawing %d: %s %s device %02X range %X-%X %s buffer %X%s%X busy %d ms xoff %d ms",
        c.drawing, c.form->name, OpName(c.op), c.device.code, c.start, c.end, modes[c.rangeMode],
        c.bufferStart, c.chipDiffers ? " chip differs at " : " ", c.chipDiffers ? c.differentAt : 0,
        c.busyMs, c.xoffMs);
    return text;
}

long EnvNumber(const char *name, long fallback) {
    const char *text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

struct Seed {
    int drawing;
    unsigned seed;
};

class Chaos : public SimCommandRig {
protected:
    void SetUp() override {
        SimCommandRig::SetUp();
        KeepChipAcrossPorts(true);
    }

    void Select(const ChaosCase &c) {
        SimCommandRig::Select(*c.form, c.device, c.start, c.end, c.bufferStart);
        OperationRange.RangeMode = c.rangeMode;
    }

    SimConfig BaseConfig(const ChaosCase &c) const {
        SimConfig config;
        config.model = c.form->model;
        config.firmware = c.form->firmware;
        config.hasDevice = true;
        config.deviceCode = c.device.code;
        config.deviceMaker = c.device.maker;
        config.deviceName = c.device.name;
        return config;
    }

    // The image and chip a case starts from: random data where the command reads or writes.
    void Prepare(const ChaosCase &c, std::vector<uint8_t> &chip) {
        std::mt19937 random(c.seed ^ 0x5A5A5A5Au);
        std::fill(image.begin(), image.end(), 0xA5);
        for (uint32_t i = 0; i < c.ImageSpan(); ++i)
            image[c.bufferStart + i] = static_cast<uint8_t>(random());
        chip.assign(kSimChipBytes, 0xFF);
        switch (c.op) {
        case Op::Read:
        case Op::Erase:
            for (uint32_t i = 0; i < c.deviceBytes; ++i)
                chip[i] = static_cast<uint8_t>(random());
            break;
        case Op::Compare:
            for (uint32_t i = 0; i < c.Bytes(); ++i)
                chip[c.ChipStart() + i] = image[c.bufferStart + c.ImageOffset(i)];
            if (c.chipDiffers)
                chip[c.differentAt] ^= 0x10;
            break;
        case Op::BlankCheck:
            if (c.chipDiffers)
                chip[c.differentAt] = 0x00;
            break;
        default:
            break;
        }
    }

    // Runs the case's command on a programmer with `config` and the given chip.
    CommandCourse Run(const ChaosCase &c, const SimConfig &config, std::vector<uint8_t> chip,
                      const std::string &logPath = "") {
        // The program found its programmer on a port of its own at start-up, and goes back to
        // that port after a fault; every seed starts from the same link, whatever ran before.
        ForgetLastLink();
        ProgrammerModel = 0;
        CommSpeed = 9600;
        KeptChip().clear();
        SetReturningProgrammer(BaseConfig(c));
        EXPECT_EQ(1, ConnectProgrammer(mainWindow, PortChoice::AskUser, "no programmer"));
        SimPort &port = AttachProgrammer(config, logPath);
        port.Programmer().chip = std::move(chip);
        Select(c);
        return RunCommand(c.op);
    }

    // What a command that reported success must have left; empty when it did.
    std::string CheckSuccess(const ChaosCase &c, const std::vector<uint8_t> &chipBefore,
                             const std::vector<uint8_t> &imageBefore) {
        const std::vector<uint8_t> &chip = Chip();
        const uint32_t first = c.ChipStart(), bytes = c.Bytes();
        auto chipAt = [&](uint32_t i) { return chip[first + i]; };
        auto imageAt = [&](uint32_t i) { return image[c.bufferStart + c.ImageOffset(i)]; };
        switch (c.op) {
        case Op::Write:
        case Op::Program:
        case Op::Compare:
        case Op::Read:
            for (uint32_t i = 0; i < bytes; ++i)
                if (chipAt(i) != imageAt(i)) {
                    char text[120];
                    std::snprintf(text, sizeof text,
                                  "chip byte %X is %02X, its image byte %X is %02X", first + i,
                                  chipAt(i), c.bufferStart + c.ImageOffset(i), imageAt(i));
                    return text;
                }
            break;
        case Op::BlankCheck:
            for (uint32_t i = 0; i < bytes; ++i)
                if (chipAt(i) != 0xFF)
                    return "the range is not blank";
            break;
        case Op::Erase:
            if (std::any_of(chip.begin(), chip.begin() + c.deviceBytes,
                            [](uint8_t b) { return b != 0xFF; }))
                return "the chip is not erased";
            return "";
        }
        // Outside the range the chip did not change; the image changed only where a read put the
        // range.
        for (uint32_t a = 0; a < c.deviceBytes; ++a)
            if ((a < first || a >= first + bytes) && chip[a] != chipBefore[a])
                return "the chip changed outside the range";
        std::vector<bool> read(c.ImageSpan(), false);
        if (c.op == Op::Read)
            for (uint32_t i = 0; i < bytes; ++i)
                read[c.ImageOffset(i)] = true;
        for (size_t a = 0; a < image.size(); ++a) {
            const bool inRead =
                a >= c.bufferStart && a < c.bufferStart + c.ImageSpan() && read[a - c.bufferStart];
            if (!inRead && image[a] != imageBefore[a])
                return "the image changed outside the range";
        }
        return "";
    }

    // Whether the range's chip bytes sum, in 16 bits, to its image bytes: then no sum the host
    // or the programmer forms over the range tells the two apart.
    bool EverySumAlike(const ChaosCase &c) const {
        const std::vector<uint8_t> &chip = Chip();
        uint32_t chipSum = 0, imageSum = 0;
        for (uint32_t i = 0; i < c.Bytes(); ++i) {
            chipSum += chip[c.ChipStart() + i];
            imageSum += image[c.bufferStart + c.ImageOffset(i)];
        }
        return (chipSum & 0xFFFF) == (imageSum & 0xFFFF);
    }

    // Whether a byte of the chip's range is not its image byte.
    bool RangeDiffers(const ChaosCase &c) const {
        const std::vector<uint8_t> &chip = Chip();
        for (uint32_t i = 0; i < c.Bytes(); ++i)
            if (chip[c.ChipStart() + i] != image[c.bufferStart + c.ImageOffset(i)])
                return true;
        return false;
    }

    // Runs one seed; an empty text when every promise held, else what broke.
    // `noise`: line noise instead of the seed's fault, and no reply split.
    // `readBack`: the command runs with the verify that reads back, the noise placed as without it.
    std::string RunSeed(unsigned seed, int drawing, std::string &description, bool noise = false,
                        bool readBack = false) {
        const ChaosCase c = MakeCase(seed, drawing);
        description = Describe(c);
        SimConfig config = BaseConfig(c);
        config.busyMs = c.busyMs;
        config.xoffMs = c.xoffMs;

        // The fault-free run, to place the fault within what the command really exchanges.
        std::vector<uint8_t> chip;
        Prepare(c, chip);
        const std::string logPath =
            testing::TempDir() + "chaos_" + std::to_string(::getpid()) + ".log";
        SimConfig counted = config;
        if (noise)
            counted.noise = {CountingRule('r'), CountingRule('t')};
        Run(c, counted, chip, logPath);
        Baseline baseline;
        if (SimPort *port = CurrentPort()) {
            baseline.receivedBytes = port->Programmer().receivedBytes;
            baseline.sentBytes = port->Programmer().noise.tx.counted;
        }
        CloseProgrammerPort();
        baseline.commands = LoggedCommands(logPath);
        std::remove(logPath.c_str());

        // QV_CHAOS_WIRE=PREFIX: the wire logs of the run with the fault (PREFIX0.log) and of every
        // port the program opens after it, to see what one seed did.
        const char *wire = std::getenv("QV_CHAOS_WIRE");
        const std::string wirePrefix = wire ? wire : "";
        LogReturningPorts(wirePrefix);
        SimConfig faulty = config;
        description +=
            "; " + (noise ? PlaceNoise(c, baseline, faulty) : PlaceFault(c, baseline, faulty));
        if (!noise && c.splitMs > 0 && !baseline.commands.empty()) {
            const size_t at = c.splitDraw % baseline.commands.size();
            const std::string &key = baseline.commands[at];
            const long nth =
                1 + std::count(baseline.commands.begin(), baseline.commands.begin() + at, key);
            faulty.splitReplies.push_back({key, c.splitMs, nth});
            description += "; reply to " + key + " number " + std::to_string(nth) + " split by " +
                           std::to_string(c.splitMs) + " ms";
        }
        Prepare(c, chip);
        const std::vector<uint8_t> chipBefore = chip;
        const std::vector<uint8_t> imageBefore = image;
        if (readBack) {
            WorkerChecks checks;
            checks.readBack = true;
            host.checks = checks;
        }
        CommandCourse course = Run(c, faulty, chip, wire ? wirePrefix + "0.log" : "");
        host.checks.reset();
        std::string boxes;
        for (const std::string &b : course.boxes)
            boxes += "[" + OneLine(b) + "]";
        description += "; " + std::string(OutcomeName(course.outcome)) + " " + boxes;

        if (course.boxes.size() != 1)
            return "not exactly one message";
        if (!course.progressClosed || !course.mainEnabled || !course.locksReleased ||
            !course.workerIdle)
            return "the progress window, the main window, the lock or the worker was left behind";
        if (course.outcome == OperationOutcome::Succeeded) {
            const std::string wrong = CheckSuccess(c, chipBefore, imageBefore);
            if (wrong.empty() || !noise || readBack || !EverySumAlike(c))
                return wrong;
            // Damage that every sum on the line and the programmer's own sum of the range miss
            // alike (two flips of one bit, up and down): nothing but reading the chip back can
            // find it, and that is what the verify that reads back promises. The same noise
            // again with it on must hold to the rule.
            std::string withReadBack;
            const std::string broken = RunSeed(seed, drawing, withReadBack, noise, true);
            description += "; every sum alike, so again with the read-back: " + withReadBack;
            return broken;
        }
        if (c.op != Op::Read && image != imageBefore)
            return "a failed command changed the image";
        // Noise is the line's fault: only a chip that really is not blank, or really differs,
        // may be blamed.
        // After a write whose damage only the read-back found, the chip really differs from
        // the image (a bit programmed to 0 that the file has at 1 stays so until erased), and a
        // weak cell would look the same: that difference is the chip's to report.
        const bool writes = c.op == Op::Write || c.op == Op::Program;
        if (noise && course.outcome == OperationOutcome::ChipFault &&
            !((c.op == Op::BlankCheck || c.op == Op::Compare) && c.chipDiffers) &&
            !(readBack && writes && RangeDiffers(c)))
            return "the chip was blamed for noise on the line";

        // The same command, fault-free, on a fresh link to the same programmer.
        ReviveProgrammer(config);
        CloseProgrammerPort();
        LinkConfirmed = 0;
        std::vector<uint8_t> &kept = KeptChip();
        std::vector<uint8_t> fresh;
        Prepare(c, fresh);
        // A blank check and a program need a blank chip, a compare its copy; after noise, what a
        // failed write left may hold damaged data that no second write can mend.
        if (noise || c.op == Op::BlankCheck || c.op == Op::Program || c.op == Op::Compare)
            kept = fresh;
        if (c.op == Op::BlankCheck && c.chipDiffers)
            kept[c.differentAt] = 0xFF;
        if (c.op == Op::Compare && c.chipDiffers)
            kept[c.differentAt] ^= 0x10;
        const std::vector<uint8_t> chipAgain = kept;
        Select(c);
        CommandCourse again = RunCommand(c.op);
        std::string againBoxes;
        for (const std::string &b : again.boxes)
            againBoxes += "[" + OneLine(b) + "]";
        description += "; again " + std::string(OutcomeName(again.outcome)) + " " + againBoxes;
        if (again.outcome != OperationOutcome::Succeeded || again.boxes.size() != 1 ||
            !again.mainEnabled)
            return "the same command on a fresh link did not work";
        return CheckSuccess(c, chipAgain, imageBefore);
    }

    static std::vector<std::string> LoggedCommands(const std::string &logPath) {
        std::vector<std::string> commands;
        std::ifstream log(logPath);
        std::string line;
        while (std::getline(log, line)) {
            const size_t tag = line.find(' ');
            if (tag != std::string::npos && line.compare(tag + 1, 4, "CMD ") == 0)
                commands.push_back(line.substr(tag + 5, 2));
        }
        return commands;
    }

    void RunSeeds(const std::vector<Seed> &seeds, bool noise = false) {
        const bool verbose = EnvNumber("QV_CHAOS_VERBOSE", 0) != 0;
        const char *test = noise ? "Chaos.NoiseSeeds" : "Chaos.RandomSeeds";
        for (const Seed &seed : seeds) {
            std::string description;
            const std::string broken = RunSeed(seed.seed, seed.drawing, description, noise);
            if (verbose)
                std::printf("seed %u: %s\n", seed.seed, description.c_str());
            if (!broken.empty())
                ADD_FAILURE() << "chaos seed " << seed.seed << ": " << broken << "\n  "
                              << description << "\n  again: QV_CHAOS_SEED=" << seed.seed
                              << (seed.drawing == CurrentDrawing
                                      ? ""
                                      : " QV_CHAOS_DRAWING=" + std::to_string(seed.drawing))
                              << " chaos_test --gtest_filter=" << test;
        }
    }
};

} // namespace

// Seeds that once found a fault, kept once it was mended.
TEST_F(Chaos, KeptSeeds) {
    // 51: the adapter gone in the erase's attention command, the port opened again and gone
    // again under the probe: the port's failure and then "does not answer", two boxes.
    // 281, 300: the adapter gone in the middle of the erase command: no message at all.
    RunSeeds({{1, 51}, {1, 281}, {1, 300}});
}

// The seeds of a run: QV_CHAOS_SEED alone, or QV_CHAOS_COUNT from QV_CHAOS_FIRST (300 from 1),
// leaving out those in `skip`.
std::vector<Seed> SeedsOfRun(const std::vector<unsigned> &skip = {}) {
    std::vector<Seed> seeds;
    const int drawing = static_cast<int>(EnvNumber("QV_CHAOS_DRAWING", CurrentDrawing));
    if (const long only = EnvNumber("QV_CHAOS_SEED", -1); only >= 0) {
        seeds.push_back({drawing, static_cast<unsigned>(only)});
        return seeds;
    }
    const long first = EnvNumber("QV_CHAOS_FIRST", 1);
    const long count = EnvNumber("QV_CHAOS_COUNT", 300);
    for (long s = first; s < first + count; ++s)
        if (std::find(skip.begin(), skip.end(), static_cast<unsigned>(s)) == skip.end())
            seeds.push_back({drawing, static_cast<unsigned>(s)});
    return seeds;
}

TEST_F(Chaos, RandomSeeds) {
    RunSeeds(SeedsOfRun());
}

// The same cases with line noise instead of a fault, every seed of the run.
TEST_F(Chaos, NoiseSeeds) {
    RunSeeds(SeedsOfRun(), true);
}

// Noise seeds past the test command's run that once found a fault, kept once it was mended.
TEST_F(Chaos, KeptNoiseSeeds) {
    // 603, 967, 1135, 1696, 4189: the Quorvel-11 program's command damaged on its way, answered
    // "RP NG  address over" or "command error", read as a blank error at address ADD0E or C000A.
    // 1900, 4685: the same for the compare's and the write's error line.
    // 2524, 3301: the erase's 00 flipped to 04 or 01, taken for an erase error of the chip.
    // 1267, 3855: a raw download damaged where its sum cannot tell, then "Verify Error" with the
    // chip's data the image's and the buffer's not: the line's fault, not the chip's.
    // 4136: two flips down in one block of a word write, found by the sum and the chip read back;
    // the second write cannot raise the bits the first put at 0: the line's fault, erase and write.
    // 323, 978, 4617: two flips of one bit that cancel in every sum of a download (a program and
    // two writes), and 824, 1621 in an upload: the read-back or second reading finds them.
    // 2744: the Quorvel-11 blank check's start flipped into another range that is blank, answered
    // "RB OK", which names no range: the same check sent again finds the chip not blank.
    RunSeeds({{3, 603},
              {3, 967},
              {3, 1135},
              {3, 1696},
              {3, 4189},
              {3, 1900},
              {3, 4685},
              {3, 2524},
              {3, 3301},
              {3, 323},
              {3, 978},
              {3, 4617},
              {3, 824},
              {3, 1621},
              {3, 2744}},
             true);
}
