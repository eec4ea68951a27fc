// A job's [Log] entries set in the job's text as it stands, for the commands that tie a job to
// its log: every other line, comment and line end is kept, so that a job written by hand changes
// only there.
#pragma once
#include <optional>
#include <string>

// `text` with [Log] Identity= set to `identity` and, when given, Where= to `where`; the keys are
// added to the [Log] section, or a [Log] section to the end, where they are not there yet.
std::string WithLogEntries(const std::string &text, const std::string &identity,
                           const std::optional<std::string> &where);
