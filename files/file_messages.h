// The texts the load and save flow and the format readers show (caption "Quorvel for Win32").
#pragma once

inline constexpr const char *MsgCantReadFile = "Can't Read A Fill.";
inline constexpr const char *MsgFileIsEmpty = "Fill%sIs 0Byte.";
// Ours: a file larger than DataFileSizeLimit (files/file_transfer.h).
inline constexpr const char *MsgFileTooLarge =
    "File %s is larger than 256 MiB: no data file of this program is that large.";
inline constexpr const char *MsgCantWriteFile = "Cnc't Writing A Fill.";
inline constexpr const char *MsgNotOpen = "Not Open %s.\n";
inline constexpr const char *MsgCouldNotSave = "You Could Not Save Fill %s.\n";
inline constexpr const char *MsgCouldNotSaveTo = "It Could Not Save To The File %s ";
inline constexpr const char *MsgOffsetIgnored = "Specified Off Set Address is ignored.";
inline constexpr const char *MsgWrongFormat = "There is a wrong place in the format.";
inline constexpr const char *MsgWrongFormatEof = "There is a wrong place in the format.(0x1a)";
inline constexpr const char *MsgWrongFormatCr = "There is a wrong place in the format.(0x0d)";
inline constexpr const char *MsgWrongFormatNotS = "There is a wrong place in the format.(!'S')";
inline constexpr const char *MsgHeaderCheckWrong =
    "Address And The Check Of The Code Is Wrong.\nDo you keep reading it?";
inline constexpr const char *MsgChecksumRetry = "Check Sum Error\nRead Retry?";
// Intel HEX: where a load stopped at a bad record (line number, record address); the lines before
// it are in the image, the record and everything after it are not.
inline constexpr const char *MsgIntelHexChecksum =
    "Check Sum Error\nReading stopped at line %lu (address %05lX).\n"
    "The data before this line is in the buffer; this line and the rest of the file are not.";
inline constexpr const char *MsgIntelHexRecordShort =
    "There is a wrong place in the format.\nReading stopped at line %lu (address %05lX).\n"
    "The data before this line is in the buffer; this line and the rest of the file are not.";
