// Control identifiers of the device selection dialog DIALOG_1, shared by its template and code.
#pragma once

#define IDC_DEVICE_SETTING 111
#define IDC_DEVICE_CANCEL 112
#define IDC_DEVICE_MAKERS 113
#define IDC_DEVICE_SIZES 114
#define IDC_DEVICE_NAMES 115
