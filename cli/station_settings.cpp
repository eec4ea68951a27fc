// Reading the station's settings file and deciding what a log may be given.
#include "cli/station_settings.h"

#include <cstdlib>

#include "platform/ini_file_store.h"

// Reads the station's ini file and decides from it whether a log may be given a password. The
// settings read here are passed to StationLogAccess, and its answer goes with them to
// UntrustedServerHint, which words a note when the password was withheld.
StationSettings ReadStationSettings() {
    StationSettings s;
    const char *config = std::getenv("XDG_CONFIG_HOME");
    const char *home = std::getenv("HOME");
    // A relative XDG_CONFIG_HOME is passed over for HOME; with neither usable, path stays empty
    // and no server is trusted.
    if (config != nullptr && config[0] == '/')
        s.path = std::string(config) + "/qvprog/station.ini";
    else if (home != nullptr && home[0] != '\0')
        s.path = std::string(home) + "/.config/qvprog/station.ini";
    else
        return s;
    IniFileStore file(s.path);
    const std::string servers = file.ReadText("Log", "TrustedServers", "", 4096);
    std::string item;
    // The added blank ends the last item: "a, b" yields a at the comma, nothing at the blank after
    // it, and b at the added one.
    for (char c : servers + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!item.empty())
                s.trustedServers.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    const int seconds = file.ReadInt("Log", "CallSeconds", kLogCallMilliseconds / 1000);
    // Outside 1 to 600 the default stays; 600 gives 600000 ms.
    if (seconds >= 1 && seconds <= 600)
        s.logCallMilliseconds = seconds * 1000;
    return s;
}

LogAccess StationLogAccess(const StationSettings &station, const std::string &where,
                           bool givenHere) {
    LogAccess access;
    access.callMilliseconds = station.logCallMilliseconds;
    access.passwordAllowed =
        !IsServerLog(where) || givenHere || LogServerTrusted(where, station.trustedServers);
    return access;
}

std::string UntrustedServerHint(const StationSettings &station, const std::string &where,
                                const LogAccess &access) {
    if (access.passwordAllowed || !IsServerLog(where))
        return "";
    return "the job names a log server this station does not trust with a password, so none was "
           "given; to use it, name it in TrustedServers= under [Log] in " +
           (station.path.empty() ? std::string("~/.config/qvprog/station.ini") : station.path) +
           ", or give the log with --log";
}
