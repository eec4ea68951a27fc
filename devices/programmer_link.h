// Making the link to the programmer anew, and what a new link makes stale.
#pragma once
#include "link/connection.h"
#include "platform/ui.h"

// Every connection the program makes goes through here: ConnectProgrammer with `choice`, its
// result stored in LinkConfirmed and returned. The programmer found may have been switched off and
// on since it last had the image (its buffer is empty then) or be another one, so ImageChanged is
// set and the next write or program downloads the image again. Once the link is confirmed, status
// bar part 0 (which the connection cleared) shows the selected device again.
// `probeFailedText` is what a failed probe shows.
int RenewLink(WindowRef owner, PortChoice choice = PortChoice::AsLastLink,
              const char *probeFailedText = ProbeFailedMessage);
// The same on the port `portName` names (ConnectProgrammerOn).
int RenewLinkOn(WindowRef owner, const std::string &portName,
                const char *probeFailedText = ProbeFailedMessage);

// The attention check a device operation runs on a confirmed link before it starts (AskAttention):
// ReconfirmFailedMessage when the programmer answers with anything but success. One that does not
// answer, or whose port has failed, may have been switched off and on since the last command: the
// port is opened afresh and probed once (RenewLink, so the image is downloaded again) before the
// user is told. 1 when the link stands, with the model the command was planned for.
// A programmer whose version does not read as the probe's is probed afresh, as one that does not
// answer; without a port of this run's own, VersionChangedMessage.
int ReconfirmLink(WindowRef owner);
inline constexpr const char *VersionChangedMessage =
    "Quorvel's firmware version did not read as when it was connected.\n"
    "The operation was not started. Confirm communication with Quorvel.";
