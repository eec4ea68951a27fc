// Control identifiers of the operation range dialog MODE_SET, shared by its template and code.
#pragma once

#define IDC_RANGE_OK 111
#define IDC_RANGE_CANCEL 112
#define IDC_RANGE_BUFFER_GROUP 1024
#define IDC_RANGE_BUFFER_LABEL 1025
#define IDC_RANGE_MODE_GROUP 1026
#define IDC_RANGE_DEVICE_START 1201
#define IDC_RANGE_DEVICE_END 1202
#define IDC_RANGE_ALL 1203
#define IDC_RANGE_ODD 1204
#define IDC_RANGE_EVEN 1205
#define IDC_RANGE_BUFFER_START 3013
