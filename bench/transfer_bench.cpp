// The transfers against qvsim pacing the line at 38400 baud: a whole bank (0x80000 bytes) down and
// up in the raw and the block form on a Quorvel-33, printed as a fraction of the line's byte rate
// measured in the same run (each direction timed with one plain run of bytes); and the Quorvel-11
// write, compare and read streams in text and binary records, printed against their floor (the
// line time of their bytes plus the pause before each record the host sends). Each with the
// host's processor time.
//
// Usage: transfer_bench [bank bytes] [Quorvel-11 bytes]   (defaults 0x80000 and 0x4000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/port_setup.h"
#include "operations/banks/buffer_download.h"
#include "operations/banks/buffer_upload.h"
#include "operations/frame/operation.h"
#include "operations/quorvel11/quorvel11_read.h"
#include "operations/quorvel11/quorvel11_write.h"
#include "tests/sim/sim_process.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int Baud = 38400;
// The host's look for an error line before each record of a Quorvel-11 stream waits the read
// time-out when the programmer is quiet.
constexpr int PausePerRecordMs = 50;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool Attach(SimProcess &sim, int model, const std::string &device) {
    const char *log = std::getenv("QV_BENCH_LOG");
    if (!sim.Start({"--model", std::to_string(model), "--speed", std::to_string(Baud), "--pace",
                    "--device", device, "--firmware", model == 11 ? "1.02" : "1.58"},
                   log ? std::string(log) + std::to_string(model) : "")) {
        std::fprintf(stderr, "qvsim: %s\n", sim.Error().c_str());
        return false;
    }
    AttachLinkPort(OpenSerialPort(sim.TerminalPath()));
    if (!LinkPort())
        return false;
    ProgrammerModel = model;
    CommSpeed = Baud;
    ConfigureLinkPort(*LinkPort());
    SetNormalTimeouts();
    return true;
}

// The time a plain run of `count` bytes takes from the programmer: raw upload of its buffer, timed
// from the first byte to the last.
double ProgrammerToHostRate(uint32_t count) {
    char command[32];
    std::snprintf(command, sizeof command, "SB0,%X\r\n", count - 1);
    LinkSendText(nullptr, command);
    Clock::time_point first;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t byte;
        while (LinkPort()->ReadByte(byte) != PortRead::Byte) {
        }
        if (i == 0)
            first = Clock::now();
    }
    return (count - 1) / Since(first);
}

// The time a plain run of `count` bytes takes to the programmer: written in one go after `head`,
// timed until the programmer's reply to the line after it (which it sends once it has taken the
// last byte).
double HostToProgrammerRate(const std::string &head, uint32_t count, const std::string &tail) {
    if (!head.empty()) {
        LinkSendText(nullptr, head.c_str());
        LinkReadReply(nullptr);
    }
    std::vector<uint8_t> bytes(count, 'X');
    Clock::time_point start = Clock::now();
    LinkPort()->SetTimeouts({50, 5, 60000});
    LinkPort()->Write(bytes.data(), bytes.size());
    SetNormalTimeouts();
    if (!tail.empty())
        LinkPort()->Write(reinterpret_cast<const uint8_t *>(tail.data()), tail.size());
    LinkReadReply(nullptr);
    double seconds = Since(start);
    return (count + tail.size()) / seconds;
}

// What a Quorvel-11 stream of the device range puts on the line: the command, the records (data,
// the segment record at 0x10000, the end record) and, for a read, the two closing lines.
struct StreamShape {
    double wireBytes = 0;
    long pauses = 0; // one before every record the host sends
};

StreamShape ShapeOf(uint32_t start, uint32_t end, bool binary, bool read) {
    StreamShape shape;
    auto record = [&](uint32_t count) {
        shape.wireBytes += binary ? count + 8 : 13 + 2 * count;
        if (!read)
            ++shape.pauses;
    };
    char command[48];
    shape.wireBytes += std::snprintf(command, sizeof command, "%sRW %X,%X,0\r\n",
                                     binary ? "RV\r\n" : "", start, end);
    bool segment = false;
    for (uint32_t x = start; x <= end;) {
        if (x >= 0x10000 && !segment) {
            record(2);
            segment = true;
        }
        uint32_t count = std::min<uint32_t>(32, end - x + 1);
        if (x < 0x10000)
            count = std::min<uint32_t>(count, 0x10000 - x);
        record(count);
        x += count;
    }
    record(0);
    if (!binary && !read)
        shape.wireBytes -= 2; // the Normal end record goes without CR LF
    if (read)
        shape.wireBytes += 8 + 37; // "RR END" and "RR OK ... CHECKSUM: ...", CR LF each
    return shape;
}

struct Measure {
    Clock::time_point start = Clock::now();
    double cpu = CpuSeconds();
    void Print(const char *what, double payload, double wireBytes, double lineRate, double ceiling,
               int ok) {
        double seconds = Since(start);
        double cpuUsed = CpuSeconds() - cpu;
        double fraction = wireBytes / seconds / lineRate;
        std::printf("%-34s %s %7.0f bytes in %6.1f s: %5.1f%% of the line", what,
                    ok ? "ok    " : "FAILED", payload, seconds, 100.0 * fraction);
        if (ceiling < 1.0)
            std::printf(" (payload; the form allows %.1f%%: %.1f%% of that)", 100.0 * ceiling,
                        100.0 * fraction / ceiling);
        std::printf(", host CPU %.2f%% of line time\n", 100.0 * cpuUsed / seconds);
    }
    // A stream's time against its floor at the nominal byte rate of the line, and the host's
    // processor time over the stream. The floor puts each record's line time and the pause after
    // it in series, as on a port whose write returns once the bytes have left; a pseudo-terminal
    // takes the host's bytes at once while qvsim paces its reading of them, so there the pauses
    // alone bound the stream from below and the line time runs under them.
    void PrintAgainstFloor(const char *what, const StreamShape &shape, int ok) {
        double seconds = Since(start);
        double cpuUsed = CpuSeconds() - cpu;
        double line = shape.wireBytes / (Baud / 10.0);
        double pauses = shape.pauses * PausePerRecordMs / 1000.0;
        double floor = line + pauses;
        std::printf("%-34s %s %6.0f wire bytes (%5.2f s), %4ld pauses (%5.2f s): %6.2f s, "
                    "floor %6.2f s (%5.1f%% of it), host CPU %.3f s (%.2f%%)\n",
                    what, ok ? "ok    " : "FAILED", shape.wireBytes, line, shape.pauses, pauses,
                    seconds, floor, 100.0 * seconds / floor, cpuUsed, 100.0 * cpuUsed / seconds);
    }
};

void Randomise(uint32_t count, unsigned seed) {
    std::mt19937 random(seed);
    for (uint32_t i = 0; i < count; ++i)
        ImageBuffer[i] = static_cast<uint8_t>(random());
}
} // namespace

int main(int argc, char **argv) {
    const uint32_t bank =
        argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 0)) : 0x80000;
    const uint32_t q11 =
        argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)) : 0x4000;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<uint8_t> image(ImageSize, 0xFF);
    ImageBuffer = image.data();
    std::printf("line: %d baud, 10 bits a byte: %.0f bytes/s nominal\n", Baud, Baud / 10.0);

    {
        SimProcess sim;
        if (!Attach(sim, 33, "70"))
            return 1;
        const uint32_t probe = 0x10000;
        char load[32];
        std::snprintf(load, sizeof load, "LB%u\r\n", probe);
        double down = HostToProgrammerRate(load, probe, "");
        double up = ProgrammerToHostRate(probe);
        std::printf("measured: host to programmer %.1f bytes/s, programmer to host %.1f bytes/s\n",
                    down, up);
        const double blockCeiling = 255.0 / 262.0;
        Randomise(bank, 1);
        {
            Measure m;
            m.Print("Quorvel-33 bank download, raw", bank, bank, down, 1.0,
                    LoadBinary(nullptr, 0, bank - 1, 0, 0, ImageBuffer));
        }
        {
            Measure m;
            m.Print("Quorvel-33 bank download, blocks", bank, bank, down, blockCeiling,
                    LoadBlocks(nullptr, 0, bank - 1, 0, 0, ImageBuffer));
        }
        std::fill(image.begin(), image.begin() + bank, 0);
        {
            Measure m;
            m.Print("Quorvel-33 bank upload, raw", bank, bank, up, 1.0,
                    UploadBinary(nullptr, 0, bank - 1, 0, 0, ImageBuffer));
        }
        std::fill(image.begin(), image.begin() + bank, 0);
        {
            Measure m;
            m.Print("Quorvel-33 bank upload, blocks", bank, bank, up, blockCeiling,
                    UploadBlocks(nullptr, 0, bank - 1, 0, 0, ImageBuffer));
        }
        std::mt19937 random(1);
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < bank; ++i)
            wrong += image[i] != static_cast<uint8_t>(random());
        std::printf("bank read back: %s\n", wrong ? "DIFFERS" : "equal");
        CloseProgrammerPort();
    }

    {
        SimProcess sim;
        if (!Attach(sim, 11, "0A"))
            return 1;
        double down = HostToProgrammerRate("", 0x10000, "\r\n");
        std::printf("measured: host to Quorvel-11 %.1f bytes/s\n", down);
        std::printf("Quorvel-11 streams of %u bytes against their floor: the line time of their "
                    "bytes at %d baud, plus %d ms before each record the host sends\n",
                    q11, Baud, PausePerRecordMs);
        Randomise(q11, 2);
        OperationRange = OperationRangeState{};
        OperationRange.DeviceEnd = q11 - 1;
        OperationRange.BufferEnd = q11 - 1;
        // The write puts the bytes on the blank chip, the compare finds them there, the read
        // brings them back; a second write puts the same bytes again, which the chip takes.
        const int kinds[] = {KindWrite, KindCompare, KindRead};
        for (int kind : kinds) {
            for (int highSpeed = 0; highSpeed < 2; ++highSpeed) {
                const StreamShape shape = ShapeOf(0, q11 - 1, highSpeed != 0, kind == KindRead);
                OperationKind = kind;
                HighSpeedMode = highSpeed;
                if (kind != KindRead)
                    SetLongWriteTimeouts(1);
                Measure m;
                if (kind == KindRead)
                    (highSpeed ? HighSpeedReadWorker : NormalReadWorker)(nullptr);
                else
                    (highSpeed ? HighSpeedWriteWorker : NormalWriteWorker)(nullptr);
                const char *what = kind == KindWrite     ? "write"
                                   : kind == KindCompare ? "compare"
                                                         : "read";
                char name[64];
                std::snprintf(name, sizeof name, "Quorvel-11 %s, %s records", what,
                              highSpeed ? "binary" : "text");
                m.PrintAgainstFloor(name, shape,
                                    LastOperation.outcome == OperationOutcome::Succeeded);
                if (LastOperation.outcome != OperationOutcome::Succeeded)
                    std::printf("    (%s)\n", LastOperation.message.c_str());
            }
        }
        std::mt19937 random(2);
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < q11; ++i)
            wrong += image[i] != static_cast<uint8_t>(random());
        std::printf("Quorvel-11 read back: %s\n", wrong ? "DIFFERS" : "equal");
        CloseProgrammerPort();
    }
    return 0;
}
