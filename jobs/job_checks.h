// The checks a job passes after it has been read: its device in the model's catalogue, its range
// through the range dialog's own checks, its serial number inside that range, its data file
// there; and where its data file and log are.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/range_dialog.h"
#include "jobs/job_file.h"

// The job's device as its model's catalogue lists it.
struct JobDevice {
    std::string maker; // with its leading blank, as the catalogue holds it
    std::string name;
    std::string type; // "EP", "EE" or "FE"
    uint8_t code = 0;
    int wordDevice = 0;
    // The last device address by the catalogue's size label (bytes, or words for a word device).
    std::optional<uint32_t> lastAddress;
    // Where the selection dialog's lists show it.
    int makerIndex = 0, sizeIndex = 0, deviceIndex = 0;
};

// Finds `name` (exactly, in any case; `maker` narrows it) in the catalogue of `model`; false with
// `error` when it is not there or names several devices.
bool FindJobDevice(int model, const std::string &maker, const std::string &name, JobDevice &device,
                   std::string &error);

// The range the job's fields give, checked as the range dialog checks a typed range; nullopt
// when it fails those checks. Leaves OperationRange as it was.
std::optional<CheckedRange> JobRange(const ProductionJob &job, int wordDevice);

// The data file's path: the job's File= taken from the job file's folder unless it is absolute
// (a slash, a backslash or a drive letter first; either slash ends a folder).
std::string JobDataPath(const std::string &jobPath, const ProductionJob &job);
// Where the job's log is: its Where= (a file from the job file's folder, as the data file, or a
// server's URL as it stands), or the job file's name with ".qvlog" beside it.
std::string JobLogLocation(const std::string &jobPath, const ProductionJob &job);
// Whether a log's location is a URL ("postgresql://HOST/DB") rather than a file.
bool IsLocationUrl(const std::string &where);

// A job file is a few hundred bytes of text; a read of one stops at this.
inline constexpr std::size_t JobFileLimit = 1 << 20;
// The text of the job file at `path`, at most JobFileLimit bytes; false with `why` ("there is no
// such file", "it is a directory, not a job file", "it is larger than 1 MiB, ...") otherwise.
bool ReadJobFileText(const std::string &path, std::string &text, std::string &why);

using FileExists = std::function<bool(const std::string &path)>;
// Whether a file can be opened for reading, through the data file seam.
bool DataFileExists(const std::string &path);

// Every check on `read` (from ReadJobText of `jobPath`); the errors are appended to read.errors,
// and `range` is filled when the range passes.
void CheckJob(JobRead &read, const std::string &jobPath, const FileExists &exists,
              CheckedRange *range = nullptr);
