// Why a terminal device could not be opened: no such device, no permission (with the group that
// may), not a serial port, or held by another program (with that program where /proc shows it).
#include "platform/posix/port_problem.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <grp.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/port.h"

namespace {
// The sentence for the latest noted open, shared by the whole process: each call of
// NotePortOpenFailure replaces it, and a successful open empties it.
std::string LastProblem;

// Falls back to the group's number as text when it has no name. An empty result makes
// PortProblemText leave the group out of its sentence.
std::string GroupOf(const std::string &name) {
    struct stat info {};
    if (stat(name.c_str(), &info) != 0)
        return {};
    if (const group *g = getgrgid(info.st_gid))
        return g->gr_name;
    return std::to_string(info.st_gid);
}

// The process may have ended since it was listed; the result is then empty and HolderOf gives the
// number alone.
std::string CommandOf(const std::string &pid) {
    char text[256] = {};
    std::string path = "/proc/" + pid + "/comm";
    FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return {};
    if (std::fgets(text, sizeof text, file) == nullptr)
        text[0] = 0;
    std::fclose(file);
    std::string command = text;
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
        command.pop_back();
    return command;
}

// The other processes that have `name` open, as "process 1234 (minicom)", at most three; "" when
// /proc shows none (another user's processes are not readable).
std::string HolderOf(const std::string &name) {
    char real[PATH_MAX];
    // The links under /proc show resolved paths, so a port given through a symbolic link has to be
    // resolved before the comparison below can match.
    if (realpath(name.c_str(), real) == nullptr)
        return {};
    std::string self = std::to_string(getpid());
    DIR *proc = opendir("/proc");
    if (proc == nullptr)
        return {};
    std::string found;
    int count = 0;
    // Bounded by the processes and their descriptors at this moment.
    while (const dirent *entry = readdir(proc)) {
        std::string pid = entry->d_name;
        // Only entries made up of digits are processes. This program is passed over, so that a
        // descriptor of its own is not reported as another holder.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        std::string fds = "/proc/" + pid + "/fd";
        DIR *dir = opendir(fds.c_str());
        if (dir == nullptr)
            continue;
        while (const dirent *fd = readdir(dir)) {
            char target[PATH_MAX];
            std::string link = fds + "/" + fd->d_name;
            // readlink adds no terminating zero, so one byte is kept free for it. The entries "."
            // and ".." are no links; the call fails on them and they are skipped.
            ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            target[n] = 0;
            if (std::strcmp(target, real) == 0) {
                // A second holder is appended after a comma, as in "process 1234 (minicom),
                // process 1300 (screen)".
                found += (found.empty() ? "process " : ", process ") + pid;
                std::string command = CommandOf(pid);
                if (!command.empty())
                    found += " (" + command + ")";
                ++count;
                // One match is enough: a process that has the device open twice is still named and
                // counted once.
                break;
            }
        }
        closedir(dir);
        if (count == 3)
            break;
    }
    closedir(proc);
    return found;
}
} // namespace

// Works from its arguments alone and looks nothing up, so the wording for any failure can be had
// without a device. `error` is used only for PortOpenFailure::Open.
std::string PortProblemText(const std::string &name, PortOpenFailure failure, int error,
                            const std::string &groupName, const std::string &holder) {
    switch (failure) {
    case PortOpenFailure::None:
        return {};
    case PortOpenFailure::NotTerminal:
        return name + " is not a serial port.";
    case PortOpenFailure::Busy:
        return name + " is in use by " + (holder.empty() ? "another program" : holder) +
               ": end it, or give another port.";
    case PortOpenFailure::Open:
        break;
    }
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "No such device " + name +
               ": is the programmer plugged in? (Its adapter is usually /dev/ttyUSB0 or "
               "/dev/ttyACM0.)";
    case EACCES:
    case EPERM:
        return "Permission denied on " + name +
               (groupName.empty() ? std::string() : ", which belongs to group " + groupName) +
               ". Serial ports belong to group dialout: sudo usermod -aG dialout $USER, then "
               "log in again.";
    case EISDIR:
        return name + " is a folder, not a serial port.";
    default:
        return name + ": " + std::strerror(error) + ".";
    }
}

void NotePortOpenFailure(const std::string &name, PortOpenFailure failure, int error) {
    if (failure == PortOpenFailure::None) {
        LastProblem.clear();
        return;
    }
    // The group is looked up only where the sentence uses it, on a refused permission. `error`
    // comes in as an argument because the system calls made here may change errno.
    std::string group = failure == PortOpenFailure::Open && (error == EACCES || error == EPERM)
                            ? GroupOf(name)
                            : std::string();
    // Finding the holder walks the descriptors of every readable process, so it is done only for a
    // busy port.
    std::string holder = failure == PortOpenFailure::Busy ? HolderOf(name) : std::string();
    LastProblem = PortProblemText(name, failure, error, group, holder);
}

std::string LastPortOpenProblem() {
    return LastProblem;
}
