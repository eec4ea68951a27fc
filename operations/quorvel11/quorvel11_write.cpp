// The Quorvel-11 write, program and compare: the command, the program's blank-check answer, the
// record stream with a look for an error line before every record, and the final reply.
#include <cstdio>
#include <string>

#include "buffer/checksums.h"
#include "buffer/image_buffer.h"
#include "devices/device_selection.h"
#include "link/hex_text.h"
#include "link/line_exchange.h"
#include "link/port_setup.h"
#include "operations/frame/cancel_request.h"
#include "operations/frame/held_finish.h"
#include "operations/frame/sums_otherwise.h"
#include "operations/frame/operation.h"
#include "operations/frame/programmer_errors.h"
#include "operations/quorvel11/record_stream.h"
#include "operations/quorvel11/stream_replies.h"
#include "operations/frame/reply_fields.h"
#include "operations/frame/transfer_progress.h"
#include "operations/frame/transfer_wait.h"
#include "operations/frame/worker_texts.h"
#include "operations/frame/worker_steps.h"
#include "operations/quorvel11/quorvel11_write.h"

namespace {
// "－" is 0x81 0x7C in code page 932.
#define PROGRAM_DASH "Program\x81\x7C"

std::string FirstText(int kind, bool highSpeed) {
    const char *mode = highSpeed ? "(High Speed)" : "(Normal)";
    if (kind == KindProgram)
        return PROGRAM_DASH "Blank Check";
    return std::string(kind == KindCompare ? "Comparison" : "Write") + mode;
}

std::string ProgramWriteText(bool highSpeed) {
    return std::string(PROGRAM_DASH "Write") + (highSpeed ? "(High Speed)" : "(Normal)");
}

std::string ByteSumText(uint16_t sum) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(sum));
    return text;
}

std::string SuccessText(int kind) {
    if (kind == KindProgram)
        return PROGRAM_DASH "Write OK\n";
    return kind == KindCompare ? "Comparison OK\n" : "Write OK\n";
}

char CommandLetter(int kind) {
    return kind == KindProgram ? 'P' : kind == KindCompare ? 'C' : 'W';
}

// The programmer's refusal of a stream command that left the host well formed: the line damaged
// it on its way, and the programmer did nothing with the chip.
void ReportRefusedStreamCommand(WindowRef mainWindow, std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    char text[200];
    std::snprintf(text, sizeof text, StreamCommandRefusedMessage, line.c_str());
    ReportOutcome(mainWindow, OperationOutcome::LinkFault, text, MbOk | MbIconWarning);
}

// An error line's box, judged by its whole form: a report of a location inside the range blames
// the chip; a refusal of the command the host sent well formed, or a line in no known form, was
// made by the line. `line` begins with its 'R'.
void ReportErrorLine(WindowRef mainWindow, const std::string &line) {
    const OperationRangeState &range = OperationRange;
    const StreamReply judged = JudgeStreamErrorLine(line, range.DeviceStart, range.DeviceEnd);
    ProgrammerErrorFields fields;
    if (line.empty()) {
        // The rest of the line never came; the link has said why.
        ReportErrorText(mainWindow, "", fields);
        return;
    }
    switch (judged.kind) {
    case StreamReplyKind::ChipReport:
    case StreamReplyKind::HexSum: {
        std::string text = StreamErrorText(line.c_str() + 1, &fields);
        ReportErrorText(mainWindow, text, fields);
        return;
    }
    case StreamReplyKind::Refusal:
        ReportRefusedStreamCommand(mainWindow, line);
        return;
    default:
        fields.garbled = true;
        ReportErrorText(mainWindow, "", fields);
        return;
    }
}

void RunStream(WindowRef mainWindow, bool highSpeed, int kind, bool settle);

// A closing sum that differs from the PC's, settled by the data: the programmer compares the chip
// with a stream of the image, whose every record carries its own check. Empty when the chip holds
// the image; otherwise the box's text (naming both sums), with the compare's outcome and address
// in LastOperation.
std::string SettleStreamSum(WindowRef mainWindow, bool highSpeed, std::optional<uint16_t> reported,
                            uint16_t sum) {
    const OperationResult kept = LastOperation;
    std::string said;
    {
        ScopedHeldFinish hold(mainWindow, true);
        RunStream(mainWindow, highSpeed, KindCompare, false);
        said = hold.held.lastBox;
    }
    const OperationResult compared = LastOperation;
    LastOperation = kept;
    if (compared.outcome == OperationOutcome::Succeeded) {
        LastOperation.sumsSettled = true;
        if (reported)
            ProgrammerSumsOtherwise = 1;
        return "";
    }
    LastOperation.outcome = compared.outcome;
    LastOperation.hasAddress = compared.hasAddress;
    LastOperation.address = compared.address;
    LastOperation.data = compared.data;
    char head[160];
    std::snprintf(head, sizeof head, StreamSumDifferenceMessage,
                  reported ? ByteSumText(*reported).c_str() : "----", static_cast<unsigned>(sum));
    return head + (said.empty() ? std::string(NoSuccessReportMessage) : said);
}

void RunStream(WindowRef mainWindow, bool highSpeed, int kind, bool settle) {
    BeginOperationResult();
    const OperationRangeState range = OperationRange;
    if (!StreamRangeFits(range.DeviceStart, range.DeviceEnd, range.BufferStart)) {
        FinishOperation(mainWindow);
        ReportOutcome(mainWindow, OperationOutcome::Refused, Quorvel11RangeMessage,
                      MbOk | MbIconWarning);
        return;
    }
    Ui().SetProgressText(FirstText(kind, highSpeed));
    char command[48];
    std::snprintf(command, sizeof command, "%sR%c %X,%X,0\r\n", highSpeed ? "RV\r\n" : "",
                  CommandLetter(kind), static_cast<unsigned>(range.DeviceStart),
                  static_cast<unsigned>(range.DeviceEnd));
    Ui().RequestRepaint(mainWindow);
    if (!LinkSendText(mainWindow, command)) {
        FinishOperation(mainWindow);
        ReportOutcome(mainWindow, OperationOutcome::LinkFault, CommandNotSentMessage,
                      MbOk | MbIconWarning);
        return;
    }

    if (kind == KindProgram) {
        const Reply answer = LinkReadReply(mainWindow);
        if (!answer.Complete()) {
            // The link has said why.
            FinishOperation(mainWindow);
            ReportOutcome(mainWindow, OperationOutcome::LinkFault, "", 0);
            return;
        }
        // Judged by its whole form: only "NG" with a location inside the range says the chip is
        // not blank; a refusal or a damaged line blames no chip, and nothing is streamed after it.
        const StreamReply blank =
            JudgeProgramBlankReply(answer.text, range.DeviceStart, range.DeviceEnd);
        if (blank.kind == StreamReplyKind::Refusal) {
            FinishOperation(mainWindow);
            ReportRefusedStreamCommand(mainWindow, answer.text);
            return;
        }
        if (blank.kind != StreamReplyKind::Blank) {
            if (blank.kind != StreamReplyKind::ChipReport) {
                FinishOperation(mainWindow);
                ReportOutcome(mainWindow, OperationOutcome::LinkFault, GarbledReplyMessage,
                              MbOk | MbIconWarning);
                return;
            }
            ProgrammerErrorFields fields;
            fields.hasAddress = true;
            fields.address = blank.address;
            fields.data = blank.data;
            char text[96];
            std::snprintf(text, sizeof text,
                          highSpeed ? PROGRAM_DASH "Blank Error\nAddress    :%08X\nDate:     %02X"
                                    : PROGRAM_DASH "Blank Erorr\nAddress:%08X\nData:%02X",
                          static_cast<unsigned>(fields.address),
                          static_cast<unsigned>(fields.data));
            OperationBox(mainWindow, text, MbOk | MbIconWarning);
            FinishOperation(mainWindow);
            ReportOutcome(mainWindow, OperationOutcome::ChipFault, "", 0, fields);
            LastOperation.message = text;
            return;
        }
        Ui().SetProgressText(ProgramWriteText(highSpeed));
        Ui().RequestRepaint(mainWindow);
    }

    RecordStream stream(ImageBuffer, range.BufferStart, range.DeviceStart, range.DeviceEnd,
                        highSpeed);
    TransferProgress progress(mainWindow);
    StreamPiece piece;
    const uint64_t total = uint64_t{range.DeviceEnd} - range.DeviceStart + 1;
    // A stop asked for between records ends the stream with its end record, so the programmer
    // closes the command and answers as at the range's end, and the line is left clean.
    bool cancelled = false;
    progress.ShowAmount(0, total);
    for (;;) {
        if (!cancelled && CancelRequested() && !stream.Ending()) {
            cancelled = true;
            stream.End(piece);
        } else if (!stream.Next(piece)) {
            break;
        }
        // The look for an error line waits the read time-out when the programmer is quiet: in
        // Normal mode that pause is what gives it the time to program the record it has before
        // the next one comes, so it is kept before every record, in both modes.
        if (LinkPollR()) {
            // The rest of the error line is read before the link is given back.
            char rest[112] = {};
            int got = ReadStreamErrorRest(mainWindow, rest, sizeof rest);
            FinishOperation(mainWindow);
            std::string line;
            if (got)
                line.append(1, 'R').append(rest);
            ReportErrorLine(mainWindow, line);
            return;
        }
        if (!highSpeed)
            LinkDrainTransmit();
        if (!WriteRaw(reinterpret_cast<const uint8_t *>(piece.bytes.data()), piece.bytes.size())) {
            LinkClearErrors();
            FinishOperation(mainWindow);
            ReportOutcome(mainWindow, OperationOutcome::LinkFault, DownloadFailedMessage,
                          MbOk | MbIconWarning);
            return;
        }
        progress.ShowAmount(piece.done, total);
        if (piece.percent >= 0)
            progress.ShowPercent(piece.percent);
    }

    const Reply answer = LinkReadReply(mainWindow);
    if (cancelled) {
        FinishOperation(mainWindow);
        // Without the closing line the programmer's state is not known: the next command
        // connects again.
        if (!answer.Complete())
            MarkLinkInDoubt();
        const char *name = kind == KindProgram   ? "Program"
                           : kind == KindCompare ? "Verify"
                                                 : "Write";
        ReportOutcome(mainWindow, OperationOutcome::Cancelled,
                      CancelledMessage(name, piece.done, total,
                                       kind == KindCompare || piece.done == 0
                                           ? "the chip was not changed"
                                           : "the chip is partly written"),
                      MbOk | MbIconInformation);
        return;
    }
    ReplyLine reply = CopyReply(answer.text.c_str());
    std::string differs;
    if (answer.Complete() && Quorvel11StreamOk(answer.text, CommandLetter(kind)) && settle) {
        const uint16_t sum =
            Sum16(ImageBuffer + range.BufferStart, range.DeviceEnd - range.DeviceStart + 1);
        const std::optional<uint16_t> reported = StreamLineSum(reply.text);
        if (reported != sum) {
            Ui().SetProgressText(FirstText(KindCompare, highSpeed));
            Ui().RequestRepaint(mainWindow);
            differs = SettleStreamSum(mainWindow, highSpeed, reported, sum);
        }
    }
    FinishOperation(mainWindow);
    if (!answer.Complete()) {
        ReportOutcome(mainWindow, OperationOutcome::LinkFault, "", 0);
    } else if (!differs.empty()) {
        const OperationResult compared = LastOperation;
        ProgrammerErrorFields fields;
        fields.hasAddress = compared.hasAddress;
        fields.address = compared.address;
        fields.data = compared.data;
        ReportOutcome(mainWindow,
                      compared.outcome == OperationOutcome::ChipFault ? OperationOutcome::ChipFault
                                                                      : OperationOutcome::LinkFault,
                      differs, MbOk | MbIconWarning, fields);
    } else if (Quorvel11StreamOk(answer.text, CommandLetter(kind))) {
        ReportOutcome(mainWindow, OperationOutcome::Succeeded,
                      SuccessText(kind) + TakeSumsOtherwiseNote(), MbOk | MbIconInformation);
    } else if (reply.text[0] == 'R') {
        // An error line that came after the last look for one.
        ReportErrorLine(mainWindow, answer.text);
    } else {
        ReportOutcome(mainWindow, OperationOutcome::LinkFault, NoSuccessReportMessage,
                      MbOk | MbIconWarning);
    }
}
} // namespace

void NormalWriteWorker(WindowRef mainWindow) {
    RunStream(mainWindow, false, OperationKind, true);
}

void HighSpeedWriteWorker(WindowRef mainWindow) {
    RunStream(mainWindow, true, OperationKind, true);
}
