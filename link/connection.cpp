// Choosing and opening the programmer port, the probe over model and speed, the version query and
// the attention check before device operations.
#include "link/connection.h"

#include <algorithm>
#include <cstring>

#include "link/hex_text.h"
#include "link/line_exchange.h"
#include "link/link_settings.h"
#include "link/link_state.h"
#include "link/link_wire.h"
#include "link/model_traits.h"
#include "link/port_setup.h"
#include "link/version_reply.h"
#include "platform/settings_store.h"

namespace {
PortChooser &ChoosePort = Wire.choosePort;
PortOpener &OpenPort = Wire.openPort;
// Other subsystems' keys read together with the link's own (SetKeysReadWithConnection).
std::span<const SettingsKey> &CompanionKeys = Wire.companionKeys;

// The line the probe and ReconfirmLink read into.
char (&ProbeLine)[100] = Wire.probeLine;

// Where the last confirmed link of this run was (PortChoice::AsLastLink).
using ConfirmedLink = LinkWireState::ConfirmedLink;
ConfirmedLink &LastLink = Wire.lastLink;

struct ProbeStep {
    int model; // 0: the model in force when the probe started
    int baud;  // 0: the speed in force
};
// Try 1 keeps what the connection set up; tries 3 to 5 also find a Quorvel-22, which answers the
// attention command as a Quorvel-33 does and is told apart by its version query.
constexpr ProbeStep ProbeSteps[] = {{0, 0}, {11, 9600}, {33, 9600}, {33, 19200}, {33, 38400}};

void SetVersionText(std::string &destination, const std::string &version) {
    destination = version.substr(0, RomVersionMaxLength);
}

int QueryVersion22(WindowRef owner, std::string &version) {
    char line[100] = {};
    if (!LinkSendText(owner, "VR\r\n") || !LinkReadLine(owner, line, sizeof(line)))
        return 0;
    std::string found;
    // The version decides the transfer form; a damaged one ("00::1.58", "1*58") must not pass.
    if (!ParseWholeVersionLine(line, found))
        return 0;
    SetVersionText(version, found);
    // Only a programmer that says so is a Quorvel-33; one that gives no answer at all is taken
    // for a Quorvel-22.
    std::memset(line, 0, sizeof(line));
    int answered = LinkSendText(owner, "33\r\n") && LinkReadLine(owner, line, sizeof(line));
    int model = answered ? ModelFromModelReply(line) : 22;
    if (model == 0)
        return 0;
    ProgrammerModel = model;
    ModelName = TraitsOf(model).name;
    return 1;
}

int QueryVersion11(WindowRef owner, std::string &version) {
    char line[100] = {};
    if (!LinkSendText(owner, "RT\r\n") || !LinkReadLine(owner, line, sizeof(line)))
        return 0;
    std::string found = version;
    if (!ParseVersionLine11(line, found))
        return 0;
    SetVersionText(version, found);
    // The answer is a few lines; a line that keeps sending whole lines without the last one is
    // no answer, however fast each line comes.
    for (int lines = 0; lines < Version11LinesMax; ++lines) {
        if (!LinkReadLine(owner, line, sizeof(line)))
            return 0;
        if (IsVersionEndLine11(line))
            return 1;
    }
    return 0;
}
} // namespace

void SetPortChooser(PortChooser chooser) {
    ChoosePort = std::move(chooser);
}

void SetPortOpener(PortOpener opener) {
    OpenPort = opener ? std::move(opener) : PortOpener(OpenSerialPort);
}

void ForgetLastLink() {
    LastLink = ConfirmedLink{};
}

bool HasLastLink() {
    return LastLink.known;
}

void SetKeysReadWithConnection(std::span<const SettingsKey> keys) {
    CompanionKeys = keys;
}

namespace {
bool &ConnectionHasTold = Wire.connectionTold;
} // namespace

bool ConnectionTold() {
    return ConnectionHasTold;
}

namespace {
// Opens the port CommName names, sets it up and probes it.
int OpenAndProbe(WindowRef owner, const char *probeFailedText);
} // namespace

int ConnectProgrammerOn(WindowRef owner, const std::string &portName, const char *probeFailedText) {
    ConnectionHasTold = false;
    ProgrammerModel = 0;
    CommName = portName;
    return OpenAndProbe(owner, probeFailedText);
}

int ConnectProgrammer(WindowRef owner, PortChoice choice, const char *probeFailedText) {
    ConnectionHasTold = false;
    ProgrammerModel = 0;
    if (choice == PortChoice::AsLastLink && LastLink.known) {
        // A port chosen in this run (and the model and speed found on it) stays the programmer's
        // port after a fault; the file would bring back the one the run started with.
        CommName = LastLink.portName;
        ProgrammerModel = LastLink.model;
        CommSpeed = LastLink.baud;
    } else if (choice != PortChoice::AskUser && SettingsFilePresent) {
        ReadSettingsKeys(Settings(), LinkSettingsKeys());
        ReadSettingsKeys(Settings(), CompanionKeys);
    } else {
        std::string name = CommName;
        if (!ChoosePort || !ChoosePort(owner, name))
            return 0;
        CommName = name;
    }
    return OpenAndProbe(owner, probeFailedText);
}

namespace {
int OpenAndProbe(WindowRef owner, const char *probeFailedText) {
    // A port left from an earlier attempt is let go before the name is opened again.
    CloseProgrammerPort();
    // COM10 and up open only by their device name; a user writes them as COM12.
    std::unique_ptr<SerialPort> port = OpenPort(PortDeviceName(CommName));
    if (!port) {
        ConnectionHasTold = true;
        Ui().ShowMessageBox(owner, PortNotOpenMessage, AppCaption, MbOk | MbIconWarning);
        Ui().SetStatusText(0, PortNotOpenStatus);
        return 0;
    }
    Ui().SetStatusText(0, "");
    ConfigureLinkPort(*port);
    AttachLinkPort(std::move(port));
    SetNormalTimeouts();
    if (!ProbeProgrammer(owner, probeFailedText)) {
        // The probe has shown its box, or the port's failure has been told.
        ConnectionHasTold = true;
        return 0;
    }
    LastLink = ConfirmedLink{true, CommName, ProgrammerModel, CommSpeed};
    return 1;
}
} // namespace

long ProbeLimit() {
    // Never so short that a silent line's five tries (two 50 ms silences each) cannot all run.
    return std::max(ProbeLimitFloorMs, std::min(ProbeLimitMs, ReplyWaitLimit()));
}

int ProbeProgrammer(WindowRef owner, const char *failedText) {
    // Every read of the probe has its own bounds; this one bounds the five tries together, so
    // that a line that babbles (a trickle keeps every read alive to its deadline) ends the probe
    // within it rather than after five tries of several reads each.
    const long limit = ProbeLimit();
    LinkReadBound bound(limit);
    ClearLinkOverrun();
    for (const ProbeStep &step : ProbeSteps) {
        if (bound.Passed())
            break;
        bool firstTry = &step == &ProbeSteps[0];
        if (!firstTry) {
            ProgrammerModel = step.model;
            CommSpeed = step.baud;
            if (SerialPort *port = LinkPort())
                ConfigureLinkPort(*port);
        }
        int answered = ProbeOnce(owner) && RefreshVersion(owner);
        if (firstTry)
            UsedStoredLinkSettings = answered;
        if (answered)
            return 1;
    }
    // A port that failed under the probe has had its one box already ("Don't Communication.");
    // that the programmer did not answer on it is no news to the user.
    if (!LinkPortFailureTold())
        Ui().ShowMessageBox(owner, ProbeFailureText(failedText, LinkOverrunSeen(), limit),
                            AppCaption, MbOk | MbIconWarning);
    CloseProgrammerPort();
    RomVersion = "-.--";
    return 0;
}

std::string ProbeFailureText(const char *failedText, bool babbled, long limitMs) {
    if (!babbled)
        return failedText;
    return std::string(failedText) +
           "\n\nThe port brought bytes without end that are no reply "
           "(the probe gives up after " +
           DurationText(limitMs) + ").";
}

int ProbeOnce(WindowRef owner) {
    const char *attention = TraitsOf(ProgrammerModel).attentionCommand;
    if (!LinkSendText(owner, "\r\n"))
        return 0;
    // Whatever answers the empty line (or 50 ms of silence) is of no interest.
    LinkReadLine(owner, ProbeLine, sizeof(ProbeLine));
    if (!LinkSendText(owner, attention))
        return 0;
    std::memset(ProbeLine, 0, sizeof(ProbeLine));
    if (!LinkReadLine(owner, ProbeLine, sizeof(ProbeLine)))
        return 0;
    return IsAttentionReply(ProgrammerModel, ProbeLine) ? 1 : 0;
}

int QueryVersion(WindowRef owner, std::string &version) {
    return TraitsOf(ProgrammerModel).recordStream ? QueryVersion11(owner, version)
                                                  : QueryVersion22(owner, version);
}

int RefreshVersion(WindowRef owner) {
    int result = QueryVersion(owner, RomVersion);
    FirmwareHundredths = VersionHundredths(RomVersion);
    return result;
}

AttentionAnswer AskAttention(WindowRef owner) {
    if (!LinkSendText(owner, "ON\r\n"))
        return AttentionAnswer::Silent;
    std::memset(ProbeLine, 0, sizeof ProbeLine);
    // The programmer answers at once; one that says nothing for the quick limit is gone.
    const Reply reply =
        LinkReadReplyWithin(owner, std::min(QuickReplyWaitLimitMs, ReplyWaitLimit()), false);
    if (!reply.Complete())
        return AttentionAnswer::Silent;
    std::memcpy(ProbeLine, reply.text.data(), std::min(sizeof ProbeLine - 1, reply.text.size()));
    // A line without a status (an empty one, or noise) is no answer to the attention command.
    if (ReplyStatus(ProbeLine) != 0 || std::strcmp(ProbeLine, "00\r\n") != 0)
        return AttentionAnswer::Refused;
    // The firmware decides the transfer form the operation will use: it must read as the number
    // the probe found, for the model the probe found. A version that reads otherwise (a damaged
    // line, or another programmer) changes nothing here; the caller connects again.
    const std::string probed = RomVersion;
    const int model = ProgrammerModel;
    const std::string name = ModelName;
    std::string version = probed;
    const int answered = QueryVersion(owner, version);
    if (!answered || version != probed || ProgrammerModel != model) {
        ProgrammerModel = model;
        ModelName = name;
        return AttentionAnswer::VersionChanged;
    }
    FirmwareHundredths = VersionHundredths(RomVersion);
    return AttentionAnswer::Ready;
}
