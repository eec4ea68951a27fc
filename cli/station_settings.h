// The station's own settings for production: which log servers it trusts with a password and
// how long a call to a log may take. They live with the station's user, never in a job file, so
// that a job received from elsewhere cannot choose them.
#pragma once
#include <string>
#include <vector>

#include "logbook/production_log.h"

struct StationSettings {
    std::string path; // where they were read from
    // "host", "host:port" or a socket folder, from [Log] TrustedServers= (blank- or
    // comma-separated)
    std::vector<std::string> trustedServers;
    int logCallMilliseconds = kLogCallMilliseconds; // [Log] CallSeconds=, 1 to 600
};

// $XDG_CONFIG_HOME/qvprog/station.ini, or ~/.config/qvprog/station.ini; the defaults where there
// is none.
StationSettings ReadStationSettings();

// What the station allows the log at `where`: a password only for a log named on this station's
// command line (`givenHere`), or for a server the station trusts.
LogAccess StationLogAccess(const StationSettings &station, const std::string &where,
                           bool givenHere);

// A note for a server log that could not be opened and was asked without a password, since the
// station does not trust it: whatever the server said, a password it wanted was never given.
// "" for a log that was allowed one.
std::string UntrustedServerHint(const StationSettings &station, const std::string &where,
                                const LogAccess &access);
