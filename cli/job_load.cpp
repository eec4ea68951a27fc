// Loading a job for qvprog: the file read and checked, its data loaded, the gate checked.
#include "cli/job_load.h"

#include "buffer/checksums.h"
#include "buffer/image_buffer.h"
#include "cli/device_ui.h"
#include "cli/exit_codes.h"
#include "cli/image_file.h"
#include "platform/data_file.h"
#include "station/data_hash.h"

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
    if (ok && !HashDataFile(out.dataPath, out.dataSha256)) {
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
