// Control identifiers of the LOADFILE and SAVEFILE dialogs (shared by files.rc and the code).
#pragma once

#define IDC_FILE_FORMAT_INTEL 6100
#define IDC_FILE_FORMAT_MOTOROLA 6101
#define IDC_FILE_FORMAT_TEKTRONIX 6102
#define IDC_FILE_FORMAT_BINARY 6103
#define IDC_FILE_NAME 1104
#define IDC_FILE_LENGTH 1103
#define IDC_FILE_OFFSET 801
#define IDC_FILE_BUFFER_START 802
#define IDC_FILE_BUFFER_END 803
#define IDC_FILE_OK 111
#define IDC_FILE_CANCEL 112
