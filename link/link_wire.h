// The link's own machinery in one struct: the programmer's port and what is known of its health,
// the reply as the programmer's logic reads it, the line exchange's read under way and its
// bounds, and the connection's chooser, opener and last confirmed link. `Wire = {}` puts it all
// back as at start-up, the port (if one is open) closed; what the link knows of the programmer
// itself is `Link` (link_state.h).
#pragma once
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "link/connection.h"
#include "link/port_setup.h"
#include "platform/port.h"
#include "platform/settings_store.h"

struct LinkWireState {
    // The port (port_setup.h) and its health.
    std::unique_ptr<SerialPort> programmerPort;
    PortTimeouts timeoutsInForce = NormalTimeouts;
    bool portFailed = false;
    bool portFailureTold = false;
    bool inDoubt = false;
    // The last reply (line_exchange.h: ReplyBuffer, ReplyComplete, ReplyFailed).
    char ReplyBuffer[112] = {};
    int ReplyComplete = 0;
    int ReplyFailed = 0;
    // The line read under way, the bound every read keeps to (0: none) and whether a read ran
    // past its bounds since ClearLinkOverrun.
    std::size_t readPosition = 0;
    int reading = 0;
    long long readBoundAt = 0;
    bool overrunSeen = false;
    // SetReplyWaitLimit and SetTransmitDrainLimit; 0: the program's own.
    long replyWaitLimitMs = 0;
    long transmitDrainLimitMs = 0;
    // The connection (connection.h): its chooser and opener, the keys read with it, the line of
    // the probe, whether the last failure was told, and the last link confirmed in this run.
    PortChooser choosePort;
    PortOpener openPort = OpenSerialPort;
    std::span<const SettingsKey> companionKeys;
    char probeLine[100] = {};
    bool connectionTold = false;
    struct ConfirmedLink {
        bool known = false;
        std::string portName;
        int model = 0;
        int baud = 0;
    } lastLink;
};
extern LinkWireState Wire;
