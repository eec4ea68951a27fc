// The checks of a job run that need no programmer.
#include "cli/job_prerun.h"

#include "jobs/serial_number.h"

namespace {
// Whether `number` can be written by the job's rule; "" or why not.
std::string SerialFitProblem(const SerialRule &rule, uint64_t number, const char *which) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (EncodeSerial(rule, number, bytes, error))
        return "";
    return std::string(which) + ": " + error;
}

// Whether the numbers a round of `chips` hands out fit the job's field; a problem added when one
// would not. False with `error` when the log cannot say which numbers come next.
bool RoundNumbersFit(const LoadedJob &job, ProductionLog &log, std::size_t chips,
                     std::vector<std::string> &problems, std::string &error) {
    const ProductionJob &j = job.job;
    if (!j.serial || chips == 0)
        return true;
    // The counter hands out its numbers in order: the round's last one is its largest.
    std::vector<SerialEntry> taken;
    if (!log.Serials(j.name, taken, error))
        return false;
    const uint64_t count = taken.size() + chips - 1;
    const uint64_t step = j.serial->step;
    const uint64_t first = j.serial->first;
    if (step != 0 && count > (UINT64_MAX - first) / step)
        problems.push_back("serial counter \"" + j.name + "\" has no numbers left");
    else if (std::string p =
                 SerialFitProblem(*j.serial, first + step * count, "the last number of this round");
             !p.empty())
        problems.push_back(p);
    return true;
}
} // namespace

std::vector<std::string> JobProblems(const LoadedJob &job) {
    std::vector<std::string> problems;
    const ProductionJob &j = job.job;
    if (j.steps.erase && job.device.type == "EP")
        problems.push_back("the job erases each chip, but the " + j.device +
                           " is a UV EPROM: it is erased by ultraviolet light, not by the "
                           "programmer (Erase=no, and erase the chips before the run)");
    if (j.serial) {
        std::string problem = SerialFitProblem(*j.serial, j.serial->first, "the first number");
        if (!problem.empty())
            problems.push_back(problem);
    }
    return problems;
}

std::vector<std::string> PreRunProblems(const LoadedJob &job, ProductionLog &log,
                                        std::size_t chips) {
    std::vector<std::string> problems = JobProblems(job);
    std::string error;
    if (problems.empty() && !RoundNumbersFit(job, log, chips, problems, error))
        problems.push_back("production log: " + error);
    if (!log.CheckWritable(error))
        problems.push_back("production log: " + error);
    return problems;
}

std::vector<std::string> NextRoundProblems(const LoadedJob &job, ProductionLog &log,
                                           std::size_t chips) {
    std::vector<std::string> problems;
    std::string unused;
    RoundNumbersFit(job, log, chips, problems, unused);
    return problems;
}
