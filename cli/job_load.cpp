// Loading a job for qvprog: the file read and checked, its data loaded, the gate checked.
#include "cli/job_load.h"

#include "buffer/checksums.h"
#include "buffer/image_buffer.h"
#include "cli/device_ui.h"
#include "cli/exit_codes.h"
#include "cli/image_file.h"
#include "platform/data_file.h"

bool ReadWholeFile(const std::string &path, std::string &bytes) {
    // Through the data file seam, which opens UTF-8 names as they are on Windows too.
    DataFileHandle file = OpenDataFileForRead(path);
    if (file == nullptr)
        return false;
    std::string text;
    char buffer[65536];
    long got = 0;
    while ((got = ReadDataFile(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    CloseDataFile(file);
    if (got < 0)
        return false;
    bytes = std::move(text);
    return true;
}

int LoadJob(const std::string &path, bool answerYes, LoadedJob &out, std::string &message) {
    out.path = path;
    std::string text;
    if (!ReadWholeFile(path, text)) {
        message = "cannot read the job file '" + path + "'";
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
    std::string data;
    if (!ReadWholeFile(out.dataPath, data)) {
        message = "cannot read the data file '" + out.dataPath + "'";
        return ExitFailure;
    }
    out.dataSha256 =
        DigestText(Sha256Of(reinterpret_cast<const uint8_t *>(data.data()), data.size()));
    DeviceUi ui(ProgressStyle::None, answerYes, "");
    SetUi(&ui);
    LoadedFile loaded;
    bool ok = PrepareImage(error) &&
              LoadImageFile(out.dataPath, {out.job.format, out.job.offset, 0, true, false}, loaded,
                            error);
    SetUi(nullptr);
    if (!ok) {
        message = error;
        return ExitFailure;
    }
    out.gate = CheckJobGate(ImageBuffer, out.range, out.job);
    out.span.assign(ImageBuffer + out.range.bufferStart, ImageBuffer + out.range.bufferEnd + 1);
    return ExitSuccess;
}
