// Control identifiers of the COMMPORT dialog, shared by its template and its procedure.
#pragma once

#define IDC_COMMPORT_COM1 100
#define IDC_COMMPORT_COM2 101
#define IDC_COMMPORT_COM3 102
#define IDC_COMMPORT_COM4 103
#define IDC_COMMPORT_COM5 104
#define IDC_COMMPORT_COM6 105
// Beside the six buttons: any other port, chosen from the ports present or typed.
#define IDC_COMMPORT_OTHER 106
#define IDC_COMMPORT_NAME 107
#define IDC_COMMPORT_OK 111
#define IDC_COMMPORT_CANCEL 112
