// Making the link to the programmer anew, and what a new link makes stale.
#pragma once
#include "link/connection.h"
#include "platform/ui.h"

// Every connection the program makes goes through here: ConnectProgrammer with `choice`, its
// result stored in LinkConfirmed and returned. The programmer found may have been switched off and
// on since it last had the image (its buffer is empty then) or be another one, so ImageChanged is
// set and the next write or program downloads the image again. Once the link is confirmed, status
// bar part 0 (which the connection cleared) shows the selected device again.
int RenewLink(WindowRef owner, PortChoice choice = PortChoice::AsLastLink);
