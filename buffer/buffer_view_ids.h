// Menu commands of the buffer view (BUFFERMENU) and the controls of its edit dialogs (shared by
// buffer.rc and the code).
#pragma once

#define IDM_BUFFER_ADDRESS 22
#define IDM_BUFFER_SEARCH 23
#define IDM_BUFFER_FILL 24
#define IDM_BUFFER_MOVE 25
#define IDM_BUFFER_REVERSE 26
#define IDM_BUFFER_CLEAR 27
#define IDM_BUFFER_EXIT 31
#define IDM_BUFFER_COPY 5012
#define IDM_BUFFER_UNDO 5020
#define IDM_BUFFER_REDO 5021

#define IDC_EDIT_FIELD1 801
#define IDC_EDIT_FIELD2 802
#define IDC_EDIT_FIELD3 803
#define IDC_EDIT_OK 111
#define IDC_EDIT_CANCEL 112
