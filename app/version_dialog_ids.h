// Control identifiers of the version dialog IDD_DISPVERSION, shared by its template and code.
#pragma once

#define IDC_VERSION_PROGRAM 1015
#define IDC_VERSION_MODEL 1016
#define IDC_VERSION_FIRMWARE 1017
#define IDC_VERSION_OK 1018
#define IDC_VERSION_PORT 1019
#define IDC_VERSION_PORT_LABEL 1020
