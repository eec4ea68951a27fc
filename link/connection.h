// Connecting to the programmer: choosing and opening the port, and the probe that finds the
// programmer's model, speed and firmware version.
#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "link/port_setup.h"
#include "platform/settings_store.h"
#include "platform/ui.h"

// Texts of the connection, as the user sees them.
inline constexpr const char *PortNotOpenMessage = "Not Open Comm Port.";
inline constexpr const char *PortNotOpenStatus =
    "Comm with Quorvel can't be confirmed. Confirm it in the option.";
inline constexpr const char *ProbeFailedMessage = "Confirm communication with Quorvel. ";
inline constexpr const char *ReconfirmFailedMessage = "Confirm communication with Quorvel.";
// Status part 0 after a start-up without a link (shown by the start-up code after message 24).
inline constexpr const char *NoLinkStatus =
    "Communication can't be confirmed With Quorvel. Confirm it in the option.";

// Where a connection takes its port from. AsSettingsFile: the port, model, speed and firmware
// version stored in the settings file when the file was present at start-up, otherwise the port
// the user chooses. AskUser: the port the user chooses in any case (the option dialog's
// "Connection confirmation. ", pressed to choose it). AsLastLink: the port, model and speed of the
// last link confirmed in this run, so that a reconnect finds the programmer where it was, whatever
// the settings file says; as AsSettingsFile before any link was confirmed.
enum class PortChoice { AsSettingsFile, AskUser, AsLastLink };

// Connects to the programmer: reads the link's settings keys (and those set with
// SetKeysReadWithConnection) or asks the port chooser (the COMMPORT dialog), as `choice` says;
// opens the port, sets it up and runs ProbeProgrammer. 1 when the link is confirmed, else 0. The
// caller stores the result in LinkConfirmed. Runs on the GUI thread, or on the one worker while
// the main window is disabled. `probeFailedText` is what a failed probe shows.
int ConnectProgrammer(WindowRef owner, PortChoice choice = PortChoice::AsSettingsFile,
                      const char *probeFailedText = ProbeFailedMessage);
// Connects on the port `portName` names, as ConnectProgrammer does once a port is chosen: for a
// caller that knows its port (qvprog's -p), whatever the settings file or a chooser would say.
int ConnectProgrammerOn(WindowRef owner, const std::string &portName,
                        const char *probeFailedText = ProbeFailedMessage);
// Whether the last ConnectProgrammer that failed showed the user why (the port would not open,
// the probe failed, the port failed under it); false after one that failed in silence (no port
// to be had, the port chooser cancelled).
bool ConnectionTold();
// Forgets the last confirmed link, as at start-up (a test that begins a run afresh).
void ForgetLastLink();
// Whether a link was confirmed in this run (there is a port to open again).
bool HasLastLink();
// Keys of other subsystems that are read from the settings file whenever a connection reads the
// link's keys (the program names the work folder of the file dialogs); none until set.
void SetKeysReadWithConnection(std::span<const SettingsKey> keys);

// Tries the fixed list of model and speed combinations on the open port until one answers its
// attention command and version query. On failure shows `failedText`, closes the port and sets
// RomVersion to "-.--". Sets UsedStoredLinkSettings.
int ProbeProgrammer(WindowRef owner, const char *failedText = ProbeFailedMessage);
// The total bound of one probe: ProbeLimitMs, or the reply wait limit when that is shorter (a
// script's --reply-timeout bounds its probe too), but at least ProbeLimitFloorMs, in which the
// speed search over a silent line (about half a second) always runs to its end.
inline constexpr long ProbeLimitMs = 10L * 1000L;
inline constexpr long ProbeLimitFloorMs = 2L * 1000L;
long ProbeLimit();
// What a failed probe shows: `failedText`, and when the line brought bytes that overran a read's
// bounds (a babbling line rather than a silent one), a second paragraph that says so and names
// the probe's bound.
std::string ProbeFailureText(const char *failedText, bool babbled, long limitMs);
// At most this many lines answer a Quorvel-11's "RT" before its last one.
inline constexpr int Version11LinesMax = 16;
// One attention exchange with the current model and speed.
int ProbeOnce(WindowRef owner);
// Asks for the firmware version into `version`; for models 22 and 33 also tells them apart and
// sets ProgrammerModel and ModelName.
int QueryVersion(WindowRef owner, std::string &version);
// QueryVersion into RomVersion, then FirmwareHundredths from RomVersion whatever the outcome.
int RefreshVersion(WindowRef owner);
// How the programmer met the attention command of AskAttention.
enum class AttentionAnswer {
    Ready,   // success; the firmware version has been asked again
    Refused, // anything but success (a line without a status, an empty one included: ReplyStatus)
    Silent,  // nothing within the quick limit, or the port failed (LinkPortFailed says which)
    VersionChanged, // the version query failed or did not read as the probe's (nor the model):
                    // RomVersion, FirmwareHundredths and the model are left as the probe found them
};
// The attention exchange before a device operation (ReconfirmLink), showing nothing.
AttentionAnswer AskAttention(WindowRef owner);

// Asks the user for the port: fills `portName` (on entry the port in CommName, for the dialog to
// offer) and returns 1, or returns 0 when cancelled. The Win32 program installs the COMMPORT
// dialog; qvprog installs one that names the port of its run, which it carries inside itself;
// without one, asking counts as cancelled.
using PortChooser = std::function<int(WindowRef owner, std::string &portName)>;
void SetPortChooser(PortChooser chooser);
// Opens a port by name; OpenSerialPort unless another is installed (a test's simulated port,
// qvprog's port that beats on traffic), with whatever it needs inside itself. Empty restores
// OpenSerialPort.
using PortOpener = std::function<std::unique_ptr<SerialPort>(const std::string &name)>;
void SetPortOpener(PortOpener opener);
