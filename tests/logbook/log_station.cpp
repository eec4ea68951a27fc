// A station for the production-log tests: opens a log, waits for the go file, then takes COUNT
// serial numbers from one counter, settling each as used, and prints each number on a line. With
// "record" after them, each number is settled together with a chip record of its own.
// usage: log_station WHERE COUNTER FIRST STEP COUNT GO_FILE [record]
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "logbook/production_log.h"

int main(int argc, char **argv) {
    const bool withRecord = argc == 8 && std::string(argv[7]) == "record";
    if (argc != 7 && !withRecord) {
        std::fprintf(stderr,
                     "usage: log_station WHERE COUNTER FIRST STEP COUNT GO_FILE [record]\n");
        return 2;
    }
    std::string error;
    std::unique_ptr<ProductionLog> log = OpenProductionLog(argv[1], error);
    if (!log) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::string counter = argv[2];
    const std::uint64_t first = std::strtoull(argv[3], nullptr, 10);
    const std::uint64_t step = std::strtoull(argv[4], nullptr, 10);
    const int count = std::atoi(argv[5]);
    // Both stations start taking together, each with its log already open.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    struct stat info {};
    while (stat(argv[6], &info) != 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "no go file after 20 s\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < count; ++i) {
        std::uint64_t serial = 0;
        ChipRecord record;
        record.time = UtcNowIso();
        record.station = "bench-9";
        record.job = counter;
        if (!log->TakeSerial(counter, first, step, serial, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        record.serial = serial;
        if (withRecord ? !log->SettleWithRecord(counter, serial, SerialOutcome::Used, record, error)
                       : !log->SettleSerial(counter, serial, SerialOutcome::Used, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::printf("%llu\n", static_cast<unsigned long long>(serial));
    }
    return 0;
}
