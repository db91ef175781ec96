// The window messages that start-up posts to the hidden frame, one per run, and the action
// numbers they carry in wParam.
#pragma once

#include <windows.h>

#define WM_RXMDCT_FRAMEWORK (WM_USER + 1) // framework actions
#define WM_RXMDCT_STATUS (WM_USER + 2)    // status checks
#define WM_RXMDCT_MESSAGE (WM_USER + 3)   // a message box: wParam its text (CString*), lParam its type

#define RXMDCT_FRAMEWORK_START 1
#define RXMDCT_FRAMEWORK_STOP 2
#define RXMDCT_FRAMEWORK_UPDATE_QDX 3
#define RXMDCT_FRAMEWORK_UPDATE_ULVRA 4

#define RXMDCT_STATUS_ADMIN 1
#define RXMDCT_STATUS_SERVICE 2
#define RXMDCT_STATUS_UI_INSTANCE 3
#define RXMDCT_STATUS_USER_SESSION 4
#define RXMDCT_STATUS_CASE_SENSITIVE 5
