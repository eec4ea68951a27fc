// Controls of the checksum dialog CHECKSUM (shared by buffer.rc and the code).
#pragma once

#define IDC_CHECKSUM_START 7101
#define IDC_CHECKSUM_END 7102
#define IDC_CHECKSUM_CALCULATE 7103
#define IDC_CHECKSUM_SUM16 7104
#define IDC_CHECKSUM_CRC32 7105
#define IDC_CHECKSUM_SHA256 7106
#define IDC_CHECKSUM_COPY 7107
#define IDC_CHECKSUM_CLOSE 7108
