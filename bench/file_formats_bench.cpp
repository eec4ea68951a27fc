// Load and save timings of the four data file formats over an 8 MiB image, each set beside
// srec_cat doing the same conversion in the same run, with the ratio of the two.
//
// Usage: file_formats_bench [work folder] [rounds]
// For each format: "load" turns a file of that format into the image (srec_cat: into a binary
// file), "save" turns the image into a file of that format (srec_cat: from a binary file). The
// best of `rounds` runs counts on both sides.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "buffer/image_buffer.h"
#include "files/file_transfer.h"
#include "platform/image_memory.h"

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Format {
    const char *name;
    int format;
    uint32_t last;       // last image address saved: the format's reach
    const char *srecIn;  // srec_cat's reading of our file of this format
    const char *srecOut; // srec_cat's writing of the same content
    const char *note;
};

// Tektronix hex has 16-bit addresses: srec_cat reads our 8 MiB file with -multiple (the records
// overlap in 64 KiB) and, as it cannot write such a file, writes the extended form instead.
const Format Formats[] = {
    {"Intel HEX", FormatIntelHex, ImageLastAddress, "-intel", "-intel",
     "linear address records past 1 MiB"},
    {"Motorola S", FormatMotorolaS, ImageLastAddress, "-motorola", "-motorola -address-length=3",
     ""},
    {"Tektronix", FormatTektronix, ImageLastAddress, "-tektronix -multiple", "-tektronix-extended",
     "srec_cat: load with -multiple, save as extended Tektronix"},
    {"Binary", FormatBinary, ImageLastAddress, "-binary", "-binary", ""},
};

double BestOf(int rounds, const auto &work) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        Clock::time_point start = Clock::now();
        if (!work())
            return -1;
        best = std::min(best, Seconds(start));
    }
    return best;
}

bool Shell(const std::string &command) {
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}
} // namespace

int main(int argc, char **argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp/qv-file-bench";
    int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (!Shell("mkdir -p '" + dir + "'")) {
        std::fprintf(stderr, "cannot make %s\n", dir.c_str());
        return 1;
    }
    ImageBuffer = ReserveImageMemory(ImageSize);
    // Data that looks like firmware: random bytes with erased stretches.
    uint32_t seed = 2024;
    for (uint32_t a = 0; a < ImageSize; ++a) {
        seed = seed * 1664525 + 1013904223;
        ImageBuffer[a] = (a & 0xFFFF) > 0xF000 ? 0xFF : static_cast<uint8_t>(seed >> 24);
    }
    std::vector<uint8_t> original(ImageBuffer, ImageBuffer + ImageSize);
    FileOffset = 0;
    LoadBufferStart = 0;
    SaveBufferStart = 0;
    SaveBufferEnd = ImageLastAddress;
    std::string image = dir + "/image.bin";
    if (!SaveDataFile(nullptr, image, FormatBinary))
        return 1;

    std::printf("%-11s %9s %10s %10s %10s %7s  %s\n", "format", "data", "file", "ours ms",
                "srec ms", "ratio", "");
    bool allMet = true;
    for (const Format &f : Formats) {
        std::string ours = dir + "/ours" + std::to_string(f.format);
        std::string theirs = dir + "/theirs" + std::to_string(f.format);
        std::string bin = dir + "/back" + std::to_string(f.format) + ".bin";
        SaveBufferStart = 0;
        SaveBufferEnd = f.last;
        char crop[64] = "";
        if (f.last != ImageLastAddress)
            std::snprintf(crop, sizeof crop, " -crop 0 0x%X", f.last + 1);

        double ourSave = BestOf(rounds, [&] { return SaveDataFile(nullptr, ours, f.format) == 1; });
        double ourLoad = BestOf(rounds, [&] {
            LoadReport report;
            return LoadDataFile(nullptr, ours, f.format, report) == 1;
        });
        // The load must have brought back what was saved (Tektronix wraps at 64 KiB).
        bool same = f.format == FormatTektronix ||
                    std::equal(original.begin(), original.begin() + f.last + 1, ImageBuffer);
        std::copy(original.begin(), original.end(), ImageBuffer);
        double theirSave = BestOf(rounds, [&] {
            return Shell(std::string("srec_cat ") + image + " -binary" + crop + " -o " + theirs +
                         " " + f.srecOut);
        });
        double theirLoad = BestOf(rounds, [&] {
            return Shell(std::string("srec_cat ") + ours + " " + f.srecIn + " -o " + bin +
                         " -binary");
        });
        FILE *file = std::fopen(ours.c_str(), "rb");
        long size = 0;
        if (file) {
            std::fseek(file, 0, SEEK_END);
            size = std::ftell(file);
            std::fclose(file);
        }
        if (ourSave < 0 || ourLoad < 0 || theirSave < 0 || theirLoad < 0 || !same) {
            std::printf("%-11s failed (ours %s, srec_cat %s)\n", f.name,
                        ourSave < 0 || ourLoad < 0 || !same ? "failed" : "ok",
                        theirSave < 0 || theirLoad < 0 ? "failed" : "ok");
            allMet = false;
            continue;
        }
        for (int save = 0; save < 2; ++save) {
            double o = save ? ourSave : ourLoad;
            double t = save ? theirSave : theirLoad;
            double ratio = o / t;
            allMet = allMet && ratio <= 0.2;
            std::printf("%-11s %5u KiB %7ld KiB %10.1f %10.1f %7.3f  %s%s%s\n",
                        (std::string(f.name) + (save ? " save" : " load")).c_str(),
                        (f.last + 1) / 1024, size / 1024, o * 1000, t * 1000, ratio,
                        ratio <= 0.2 ? "ok" : "ABOVE 0.2", *f.note ? "; " : "", f.note);
        }
    }
    std::printf("target: ours at most 0.2 of srec_cat's time for each format: %s\n",
                allMet ? "met" : "NOT met");
    ReleaseImageMemory(ImageBuffer);
    return allMet ? 0 : 1;
}
