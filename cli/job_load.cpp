// Loading a job for qvprog: the file read and checked, its data loaded, the gate checked.
#include "cli/job_load.h"

#include "buffer/checksums.h"
#include "buffer/image_buffer.h"
#include "cli/device_ui.h"
#include "cli/exit_codes.h"
#include "cli/image_file.h"
#include "platform/data_file.h"

namespace {
// SHA-256 of the file's bytes, read in pieces: a data file may be as large as a load admits.
bool HashFile(const std::string &path, std::string &digest) {
    DataFileHandle file = OpenDataFileForRead(path);
    if (file == nullptr)
        return false;
    Sha256 hash;
    uint8_t buffer[65536];
    long got = 0;
    while ((got = ReadDataFile(file, buffer, sizeof buffer)) > 0)
        hash.Update(buffer, static_cast<std::size_t>(got));
    CloseDataFile(file);
    if (got < 0)
        return false;
    digest = DigestText(hash.Final());
    return true;
}
} // namespace

int LoadJob(const std::string &path, bool answerYes, LoadedJob &out, std::string &message) {
    out.path = path;
    std::string text, why;
    if (!ReadJobFileText(path, text, why)) {
        message = "cannot read the job file '" + path + "': " + why;
        return ExitFailure;
    }
    JobRead read = ReadJobText(text, path);
    if (read.errors.empty())
        CheckJob(read, path, DataFileExists, &out.range);
    if (!read.errors.empty()) {
        // A job that is only missing its data file may be right; anything else is the job's own.
        bool onlyMissing = true;
        for (const JobError &e : read.errors) {
            message += (message.empty() ? "" : "\n") + JobErrorText(e);
            onlyMissing = onlyMissing && e.fault == JobFault::MissingDataFile;
        }
        return onlyMissing ? ExitFailure : ExitUsage;
    }
    out.job = read.job;
    std::string error;
    FindJobDevice(out.job.model, out.job.maker, out.job.device, out.device, error);
    out.dataPath = JobDataPath(path, out.job);
    DeviceUi ui(ProgressStyle::None, answerYes, "");
    SetUi(&ui);
    LoadedFile loaded;
    bool ok = PrepareImage(error) &&
              LoadImageFile(out.dataPath, {out.job.format, out.job.offset, 0, true, false}, loaded,
                            error);
    SetUi(nullptr);
    // Hashed after the load, which has refused anything that is no regular data file of a
    // sensible size.
    if (ok && !HashFile(out.dataPath, out.dataSha256)) {
        ok = false;
        error = "cannot read the data file '" + out.dataPath + "'";
    }
    if (!ok) {
        message = error;
        return ExitFailure;
    }
    out.gate = CheckJobGate(ImageBuffer, out.range, out.job);
    out.span.assign(ImageBuffer + out.range.bufferStart, ImageBuffer + out.range.bufferEnd + 1);
    return ExitSuccess;
}
