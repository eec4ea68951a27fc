// Texts the write and read workers share, and the ones they show where the programmer leaves an
// operation unfinished without a report of its own.
#pragma once

// A download into the programmer's buffer, or a Quorvel-11 stream, failed.
inline constexpr const char *DownloadFailedMessage =
    "It can't transfer it to Quorvel properly from the PC.";
// An upload from the programmer's buffer failed.
inline constexpr const char *UploadFailedMessage =
    "It can't transfer it to the Quorvel properly from PC";

// A command could not be sent to the programmer.
inline constexpr const char *CommandNotSentMessage =
    "It can't send the command to Quorvel.\nThe operation was not completed.";
// The programmer ended without reporting success and without an error report the program knows.
inline constexpr const char *NoSuccessReportMessage =
    "Quorvel didn't report the success of the operation.\nThe operation was not completed.";
// A Quorvel-11 read stream stopped, or ended without its closing lines.
inline constexpr const char *ReadStreamBrokenMessage =
    "The data from Quorvel stopped before the end.\nThe read was not completed.";
// A Quorvel-11 read that the programmer ended with its own failure line ("RR NG  address over");
// %s is that line as it came, without its line end. Its codes name a write or a comparison when
// decoded, so the line is shown as it stands.
inline constexpr const char *ReadFailedByProgrammerMessage =
    "Quorvel reported a failure in the read:\n%s\nThe read was not completed.";
// A Quorvel-11 read that came to its end with records skipped for a wrong check, or with fewer
// bytes than the range holds; %s is the count with its unit ("1 byte", "32 bytes").
inline constexpr const char *ReadIncompleteMessage =
    "%s of the data from Quorvel did not arrive.\n"
    "The image holds only what arrived. The read was not completed.";
// A Quorvel-11 stream command that the host sent well formed and the programmer refused ("RW NG
// address over"): damaged on its way; %s is the programmer's line without its line end.
inline constexpr const char *StreamCommandRefusedMessage =
    "Quorvel did not take the command as it was sent:\n%s\n"
    "The command was damaged on the line. The operation was not completed.\n"
    "Check the cable of Quorvel.";
// A Quorvel-11 range that its records cannot express (one segment record, 16-bit addresses), or
// one that does not fit the image.
inline constexpr const char *Quorvel11RangeMessage =
    "Quorvel-11 can't handle an address above 1FFFF.\nSet the range again.";
// A Quorvel-11 stream whose closing sum (%s, "----" when its line carried none) differed from
// the PC's (%04X), and whose compare stream then found the chip other than the image; the
// compare's own report follows.
inline constexpr const char *StreamSumDifferenceMessage =
    "Quorvel's check sum %s differs from the PC's %04X,\n"
    "and a comparison of the chip with the image found:\n";
