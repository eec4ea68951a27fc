// Controls of the difference list DIFFERENCES (shared by quorvel.rc and the code).
#pragma once

#define IDC_DIFFERENCE_LIST 7201
#define IDC_DIFFERENCE_OK 7202
