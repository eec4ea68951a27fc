// Control identifiers of the option dialog IDD_OPTION_DIALOG, shared by its template and code.
#pragma once

#define IDC_OPTION_CONFIRM 3001
#define IDC_OPTION_OK 3006
#define IDC_OPTION_EVENHIGH 3007
#define IDC_OPTION_EVENLOW 3008
#define IDC_OPTION_CANCEL 3009
#define IDC_OPTION_HISPEED 3011
// The "Normal  Mode" button carries the identifier 1, which is also IDOK; the procedure therefore
// never takes IDOK for the OK button.
#define IDC_OPTION_NORMAL 1
#define IDC_OPTION_MODE_LABEL 1021
#define IDC_OPTION_WORD_LABEL 1023
