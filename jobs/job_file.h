// A production job (.qvjob): what to put into every chip of a batch, read from and written to its
// INI-style text. Reader and writer are pure: text in, job and errors out; job in, text out.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/serial_number.h"

// What is done to each chip, in this order.
enum class JobWrite { None, Write, Program };
struct JobSteps {
    bool erase = false;      // an EEPROM or flash chip erased first
    bool blankCheck = false; // a blank check of its own before the write
    // Program is the programmer's blank check, write and verify in one command.
    JobWrite write = JobWrite::Program;
    bool verify = false; // a compare of its own after the write
    bool checkBeforeWrite = false;
    bool listDifferences = false;
    // The chip read back over the line after the write and compared in the PC: on unless the
    // job turns it off, so that a production chip is proved by its own data.
    bool readBack = true;
};

struct ProductionJob {
    std::string name;  // keys the serial counter and the log
    int model = 33;    // 11, 22 or 33
    std::string maker; // as the catalogue has it, without its leading blank
    std::string device;
    // A 16-bit device's byte order in the image: 0 EVENLOW (even byte the word's low half), 1
    // EVENHIGH. A job without it was always run EVENLOW.
    std::optional<uint8_t> byteOrder;
    uint32_t deviceStart = 0;
    uint32_t deviceEnd = 0;
    uint32_t bufferStart = 0;
    int rangeMode = 0;    // 0 all, 1 odd, 2 even
    std::string dataFile; // as written in the job: relative to the job file's folder
    int format = 0;       // 0: guessed from the file's first byte
    uint32_t offset = 0;
    std::optional<uint32_t> crc32;
    std::optional<std::string> sha256; // 64 lower-case hexadecimal digits
    std::optional<uint16_t> sum16;
    JobSteps steps;
    std::optional<SerialRule> serial;
    std::string log; // "" for the default beside the job file
    // The identity of the log the job's numbers come from, recorded when the log is made or
    // adopted; "" in a job written before jobs recorded it, which runs only once adopted.
    std::string logId;
};

// What kind of fault a job has: a job that cannot be used as written, or a data file that is
// not there (the job may be right and the file only missing).
enum class JobFault { Malformed, MissingDataFile };
struct JobError {
    std::string file;
    int line = 0; // 0 when the fault belongs to no one line
    std::string text;
    JobFault fault = JobFault::Malformed;
};
// "FILE:LINE: TEXT", or "FILE: TEXT" without a line.
std::string JobErrorText(const JobError &error);

// Where each key of the job stood, for the errors of the checks that come after reading.
struct JobLines {
    int device = 0, byteOrder = 0, range = 0, deviceEnd = 0, dataFile = 0, serialAddress = 0,
        model = 0;
};

struct JobRead {
    ProductionJob job;
    JobLines lines;
    std::vector<JobError> errors; // empty when the text is a job
};

// Reads a job's text; `fileName` only names it in the errors.
JobRead ReadJobText(const std::string &text, const std::string &fileName);
// The job as text that ReadJobText reads back to the same job.
std::string WriteJobText(const ProductionJob &job);

// "all", "odd", "even"; and back (-1 for another word).
const char *RangeModeName(int mode);
int RangeModeFromName(const std::string &name);
// "evenlow" or "evenhigh"; and back, in any case (-1 for another word).
const char *ByteOrderName(uint8_t order);
int ByteOrderFromName(const std::string &name);
// The format's own name in the table (ihex, srec, ...), or "guess" for 0.
const char *JobFormatName(int format);
