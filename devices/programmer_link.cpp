// The one way the program connects to the programmer, with what every new link implies.
#include "devices/programmer_link.h"

#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/port_setup.h"

namespace {
// What every new link implies, around `connect`.
template <class Connect> int Renew(Connect connect) {
    // Set before the attempt: even a failed one means the programmer was out of reach, and
    // whatever it held then cannot be trusted later.
    ImageChanged = 1;
    LinkConfirmed = connect();
    if (LinkConfirmed && DeviceSelection.Selected)
        Ui().SetStatusText(0, DeviceSelection.MakerName + "   " + DeviceSelection.DeviceName);
    return LinkConfirmed;
}
} // namespace

int RenewLink(WindowRef owner, PortChoice choice, const char *probeFailedText) {
    return Renew([&] { return ConnectProgrammer(owner, choice, probeFailedText); });
}

int RenewLinkOn(WindowRef owner, const std::string &portName, const char *probeFailedText) {
    return Renew([&] { return ConnectProgrammerOn(owner, portName, probeFailedText); });
}

int ReconfirmLink(WindowRef owner) {
    switch (AskAttention(owner)) {
    case AttentionAnswer::Ready:
        return 1;
    case AttentionAnswer::Refused:
        Ui().ShowMessageBox(owner, ReconfirmFailedMessage, AppCaption, MbOk | MbIconWarning);
        return 0;
    case AttentionAnswer::Silent:
        break;
    case AttentionAnswer::VersionChanged:
        if (LinkPortFailed()) {
            // The port failed under the version query: its one box (if a read has not shown it
            // already) is all the user needs.
            ReportPortFailure(PortErrorMessage);
            MarkLinkInDoubt();
            return 0;
        }
        // Not a silent change of the transfer form: a programmer whose version does not read
        // as before is probed afresh (below), or, with no port of this run's own, not used.
        if (!HasLastLink()) {
            Ui().ShowMessageBox(owner, VersionChangedMessage, AppCaption, MbOk | MbIconWarning);
            return 0;
        }
        break;
    }
    if (!HasLastLink()) {
        // No port of this run's own to open again (a port set up by hand, as in a test).
        if (LinkPortFailed())
            ReportPortFailure(PortErrorMessage);
        else
            Ui().ShowMessageBox(owner, QuickReplyTimeoutMessage, AppCaption, MbOk | MbIconWarning);
        return 0;
    }
    // A programmer switched off and on with its adapter, or an adapter pulled out and put back,
    // leaves a dead handle however soon it is back, and the programmer's buffer is empty now. When
    // nothing answers the probe either, the user hears that the programmer does not answer, as
    // from any other command it left unanswered.
    const int model = ProgrammerModel;
    if (!RenewLink(owner, PortChoice::AsLastLink, QuickReplyTimeoutMessage)) {
        MarkLinkInDoubt();
        return 0;
    }
    if (ProgrammerModel == model)
        return 1;
    // Another model answered: the command's texts and worker were chosen for the one before.
    Ui().ShowMessageBox(owner, ReconfirmFailedMessage, AppCaption, MbOk | MbIconWarning);
    return 0;
}
