// Identifiers shared by the resource script and the code: commands, controls and resources.
#pragma once

// Main window commands (menu and toolbar).
#define IDM_NEW 15
#define IDM_OPEN 10
#define IDM_SAVE 11
#define IDM_SAVE_AS 12
#define IDM_EXIT 14
#define IDM_OPTION 17
#define IDM_BLANK_CHECK 41
#define IDM_WRITE 42
#define IDM_READ 43
#define IDM_PROGRAM 44
#define IDM_COMPARE 45
#define IDM_ERASE 50
#define IDM_HELP_HOW_TO 60
#define IDM_HELP_CONTENTS 61
#define IDM_BUFFER_EDIT 94
#define IDM_DEVICE_SELECT 5013
#define IDM_VERSION 40003
// Our own items at the end of the device menu: the checksum dialog and the safer write's settings.
#define IDM_CHECKSUM 70
#define IDM_CHECK_BEFORE_WRITE 71
#define IDM_LIST_DIFFERENCES 72
// The recent data files, added at the end of the file menu at run time: a separator and one item
// per file (IDM_RECENT_FILE_1 + n for the file n places down the list).
#define IDM_RECENT_SEPARATOR 7200
#define IDM_RECENT_FILE_1 7201
// Our own items of the file menu, after the file items: production jobs.
#define IDM_OPEN_JOB 80
#define IDM_SAVE_JOB 81
#define IDM_CLOSE_JOB 82
#define IDM_NEXT_CHIP 83

// Toolbar control and its bitmap strip.
#define IDC_TOOLBAR 2100
#define IDB_TOOLBAR 2101

// Progress window texts.
#define IDC_PROGRESS_TEXT 601
#define IDC_PROGRESS_LINE2 3004
// Our own controls beside them: the share done, the time left and Cancel.
#define IDC_PROGRESS_BAR 3005
#define IDC_PROGRESS_TIME 3006
#define IDC_PROGRESS_CANCEL 3007

// The user guide shown by the Help commands.
#define IDR_USER_GUIDE 3100
// The guide's pictures, as app/help_pictures_win32.cpp names them.
#define IDR_HELP_PICTURE_MAIN_WINDOW 3111
#define IDR_HELP_PICTURE_DEVICE_DIALOG 3112
#define IDR_HELP_PICTURE_HEX_VIEW 3113
#define IDR_HELP_PICTURE_HELP_WINDOW 3114
#define IDR_HELP_PICTURE_PROGRESS_WINDOW 3119
