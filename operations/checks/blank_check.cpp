// The blank check's commands, reply fields and worker.
#include "operations/checks/blank_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "devices/device_selection.h"
#include "link/hex_text.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/model_traits.h"
#include "link/reply_form.h"
#include "operations/banks/bank_plan.h"
#include "operations/banks/banks.h"
#include "operations/frame/operation.h"
#include "operations/frame/programmer_errors.h"
#include "operations/banks/bank_steps.h"

namespace {
void ShowResult(WindowRef mainWindow, const std::string &text, unsigned icon) {
    Ui().ShowMessageBox(mainWindow, text, AppCaption, MbOk | icon);
}

void ReportNotBlank(WindowRef mainWindow, uint32_t address, uint32_t data) {
    std::string text = BlankCheckErrorText(address, data);
    LastOperation.hasAddress = true;
    LastOperation.address = address;
    LastOperation.data = data;
    EndOperationResult(OperationOutcome::ChipFault, text);
    ShowResult(mainWindow, text, MbIconWarning);
}

void ReportBlank(WindowRef mainWindow) {
    EndOperationResult(OperationOutcome::Succeeded, BlankCheckOkText);
    ShowResult(mainWindow, BlankCheckOkText, MbIconInformation);
}

// Sends `command` and waits for its reply as long as the chip may take. Nothing when it could not
// be sent or no whole reply came; the progress window is closed then, and the link has already
// said what went wrong with the reply.
std::optional<Reply> LongExchange(WindowRef mainWindow, const std::string &command) {
    if (!LinkSendText(mainWindow, command.c_str())) {
        Ui().CloseProgress();
        // Only a failed port refuses a command; the user hears of it once.
        ReportPortFailure();
        EndOperationResult(OperationOutcome::LinkFault, PortErrorMessage);
        return std::nullopt;
    }
    Reply reply = LinkReadReply(mainWindow);
    if (!reply.Complete()) {
        Ui().CloseProgress();
        EndOperationResult(OperationOutcome::LinkFault);
        return std::nullopt;
    }
    return reply;
}

void CheckQuorvel11(WindowRef mainWindow) {
    const OperationRangeState &r = OperationRange;
    const std::string command = Quorvel11BlankCheckCommand(r.DeviceStart, r.DeviceEnd);
    std::optional<Reply> answer = LongExchange(mainWindow, command);
    if (!answer)
        return;
    Quorvel11BlankReply reply = ParseQuorvel11BlankReply(answer->text);
    if (!reply.garbled && !reply.notBlank) {
        // "RB OK" does not say which range was checked: a command damaged on its way into
        // another range that is blank would answer it alike. A blank chip is believed only when
        // the same command, sent again, finds it blank again; the cost is a second scan.
        answer = LongExchange(mainWindow, command);
        if (!answer)
            return;
        reply = ParseQuorvel11BlankReply(answer->text);
    }
    Ui().CloseProgress();
    if (reply.garbled) {
        EndOperationResult(OperationOutcome::LinkFault, GarbledReplyMessage);
        ShowResult(mainWindow, GarbledReplyMessage, MbIconWarning);
    } else if (!reply.notBlank) {
        ReportBlank(mainWindow);
    } else if (reply.addressOutOfRange) {
        EndOperationResult(OperationOutcome::Refused, BlankCheckAddressErrorText);
        ShowResult(mainWindow, BlankCheckAddressErrorText, MbIconInformation);
    } else {
        ReportNotBlank(mainWindow, reply.address, reply.data);
    }
}

void CheckBanks(WindowRef mainWindow) {
    const DeviceSelectionState &d = DeviceSelection;
    const std::vector<BlankCheckStep> steps = PlanBlankCheck(
        d.DeviceCode, d.WordDevice, OperationRange.DeviceStart, OperationRange.DeviceEnd);
    // The result is told only after the return to the first bank, so that a programmer lost in
    // that exchange is told in the same box. Where the link has already said what went wrong, the
    // check shows nothing more.
    bool told = false;
    std::string text = BlankCheckOkText;
    unsigned icon = MbIconInformation;
    for (const BlankCheckStep &step : steps) {
        // The select is answered at once; a programmer silent here is gone, and waiting the long
        // limit for the check that follows would only keep the user longer.
        Reply selected;
        const BankSelectAnswer select = SelectBank(mainWindow, step.bank, &selected);
        if (select == BankSelectAnswer::Lost) {
            Ui().CloseProgress();
            EndOperationResult(OperationOutcome::LinkFault);
            told = true;
            break;
        }
        if (select != BankSelectAnswer::Selected) {
            // A bank that was not selected is not checked: its blank would be another bank's.
            text = select == BankSelectAnswer::Refused ? ProgrammerErrorText(selected.text.c_str())
                                                       : std::string(GarbledReplyMessage);
            icon = MbIconWarning;
            EndOperationResult(OperationOutcome::LinkFault, text);
            break;
        }
        const std::optional<Reply> answer =
            LongExchange(mainWindow, BankBlankCheckCommand(step.first, step.last));
        if (!answer) {
            told = true;
            break;
        }
        BankBlankReply reply = ParseBankBlankReply(answer->text, d.WordDevice);
        if (!reply.readable) {
            // A line not in the form of the check's answer must not pass for blank, nor for a
            // location that is not: the programmer's refusal in its words, or the damaged line.
            text = reply.refused ? ProgrammerErrorText(answer->text.c_str())
                                 : std::string(GarbledReplyMessage);
            icon = MbIconWarning;
            EndOperationResult(OperationOutcome::LinkFault, text);
            break;
        }
        if (reply.status != 0) {
            text = BlankCheckErrorText(reply.address + step.offset, reply.data);
            icon = MbIconWarning;
            LastOperation.hasAddress = true;
            LastOperation.address = reply.address + step.offset;
            LastOperation.data = reply.data;
            EndOperationResult(OperationOutcome::ChipFault, text);
            break;
        }
    }
    if (!told && icon == MbIconInformation)
        EndOperationResult(OperationOutcome::Succeeded, text);
    // Back to the first bank, whatever happened: the programmer's next command expects it. After
    // a lost link the exchange is still tried, without waiting long for an answer that is not
    // coming.
    const bool answered = ReturnToFirstBank(mainWindow, told ? 1 : ClosingReplyLimit());
    if (told)
        return;
    Ui().CloseProgress();
    if (!answered) {
        text = WithClosingNote(text);
        LastOperation.message = text;
    }
    ShowResult(mainWindow, text, icon);
}
} // namespace

std::string BlankCheckErrorText(uint32_t address, uint32_t data) {
    char text[80];
    std::snprintf(text, sizeof text, "Blank Check Error\nAddress:    %08X\nData:     %04X",
                  static_cast<unsigned>(address), static_cast<unsigned>(data));
    return text;
}

std::string Quorvel11BlankCheckCommand(uint32_t deviceStart, uint32_t deviceEnd) {
    char text[40];
    std::snprintf(text, sizeof text, "RB %lX,%lX\r\n", static_cast<unsigned long>(deviceStart),
                  static_cast<unsigned long>(deviceEnd));
    return text;
}

std::string BankBlankCheckCommand(uint32_t deviceStart, uint32_t bankEnd) {
    char text[40];
    std::snprintf(text, sizeof text, "BL%lX,%lX\r\n", static_cast<unsigned long>(deviceStart),
                  static_cast<unsigned long>(bankEnd));
    return text;
}

BlankCheckBanks BlankCheckBankTable(uint8_t deviceCode, uint32_t deviceEnd) {
    int count = BankCount(deviceCode);
    return {count, count > 1 ? BankLastWordAddress : deviceEnd};
}

std::vector<BlankCheckStep> PlanBlankCheck(uint8_t deviceCode, int wordDevice, uint32_t deviceStart,
                                           uint32_t deviceEnd) {
    const BlankCheckBanks table = BlankCheckBankTable(deviceCode, deviceEnd);
    // A banked device is checked to the end of its last bank, whatever the range's end says.
    const uint32_t lastAddress =
        table.count > 1 ? static_cast<uint32_t>(table.count) * (BankLastWordAddress + 1) - 1
                        : deviceEnd;
    std::vector<BlankCheckStep> steps;
    for (const BankStep &b :
         PlanBanks(deviceStart, lastAddress, 0, 0, deviceCode, wordDevice).banks)
        steps.push_back({b.bank, b.deviceFirst, table.endAddress,
                         static_cast<uint32_t>(b.bank - 1) * BankAddressStep});
    return steps;
}

Quorvel11BlankReply ParseQuorvel11BlankReply(std::string_view reply) {
    Quorvel11BlankReply result;
    auto hexAt = [&](std::size_t at, std::size_t count) {
        return reply.size() >= at + count && IsHexField(reply.substr(at, count), count, count);
    };
    if (reply == "RB OK\r\n")
        return result;
    if (!IsReplyLine(reply) || reply.substr(0, 7) != "RB NG  ") {
        result.garbled = true;
        return result;
    }
    if (reply.size() > 9 && reply[7] == 'a') {
        result.notBlank = true;
        result.addressOutOfRange = true;
        return result;
    }
    if (reply.size() != 17 || !hexAt(7, 5) || reply[12] != ' ' || !hexAt(13, 2)) {
        result.garbled = true;
        return result;
    }
    const std::string body(reply.substr(0, 15));
    result.notBlank = true;
    result.address = HexToIntTrim(body.c_str() + 7, 5);
    result.data = HexToByte(body.c_str() + 13, 2);
    return result;
}

BankBlankReply ParseBankBlankReply(std::string_view reply, int wordDevice) {
    BankBlankReply result;
    const int status = WellFormedStatus(reply);
    std::vector<std::string> fields;
    if (status < 0 || !ReplyFields(reply, fields))
        return result;
    result.status = static_cast<uint8_t>(status);
    if (status == 0) {
        result.readable = true;
        return result;
    }
    const std::size_t dataDigits = wordDevice == 1 ? 4 : 2;
    if (fields.size() == 2 && IsHexField(fields[0], 5, 6) &&
        IsHexField(fields[1], dataDigits, dataDigits)) {
        result.readable = true;
        result.address = HexToIntTrim(fields[0].c_str(), 6);
        result.data = HexToInt(fields[1].c_str(), static_cast<unsigned>(dataDigits));
        return result;
    }
    // The codes that report a location are damaged without their fields; the others are the
    // programmer's refusal.
    const std::string line(reply);
    result.refused = (status < 0x10 || status > 0x12) && !ProgrammerErrorText(line.c_str()).empty();
    return result;
}

void BlankCheckWorker(WindowRef mainWindow) {
    BeginOperationResult();
    Ui().LockOperation();
    if (TraitsOf(ProgrammerModel).recordStream)
        CheckQuorvel11(mainWindow);
    else
        CheckBanks(mainWindow);
    Ui().EnableWindow(mainWindow, true);
    Ui().UnlockOperation();
}
