// The hidden frame of the module controller. Start-up posts it one message per run; its
// handler runs the verb on theApp, stores the result as the exit code and closes the window,
// which ends the run.
#pragma once

#include "RXMdCtMessages.h"

#include <afxwin.h>

class CMainFrame : public CFrameWnd
{
    DECLARE_DYNAMIC(CMainFrame)

public:
    CMainFrame();
    ~CMainFrame() override;

protected:
    // 0x401: the framework actions.
    afx_msg LRESULT OnMessageAsFramework(WPARAM wParam, LPARAM lParam);
    // 0x402: the status checks; the exit code is 0 for yes, 1 for no, the failure's code when
    // a check failed ("CheckCaseSensitive": 1 when case-sensitive, else 0).
    afx_msg LRESULT OnMessageAsStatus(WPARAM wParam, LPARAM lParam);
    // 0x403: a message box; wParam its text (deleted here), lParam its type. The exit code is
    // 0 when the affirmative button was pressed, else 1.
    afx_msg LRESULT OnMessageAsMessage(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // The end of every handler: the exit code stored, the window asked to close.
    void EndAction(DWORD dwExitCode);
};
