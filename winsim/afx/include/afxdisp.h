// OLE in the framework: start-up, the message filter and control containment. This machine
// runs no OLE servers: AfxOleInit enters the thread into a single-threaded apartment (left
// when the application ends), the rest only records what the program asked for.
#pragma once

#include "afxwin.h"

// Initialises OLE for the calling thread. FALSE when the thread is in the multi-threaded
// apartment already, or when the machine's fault "AfxOleInit" is set.
BOOL AFXAPI AfxOleInit();

class COccManager;
// Lets windows hold OLE controls, with the given manager or the framework's own.
void AFXAPI AfxEnableControlContainer(COccManager* pManager = nullptr);

// How the thread answers incoming OLE calls while it is busy, and whether it shows the
// busy and not-responding dialogs.
class COleMessageFilter : public CCmdTarget
{
public:
    void EnableBusyDialog(BOOL bEnableBusy = TRUE) { m_bEnableBusy = bEnableBusy; }
    void EnableNotRespondingDialog(BOOL bEnableNotResponding = TRUE)
    {
        m_bEnableNotResponding = bEnableNotResponding;
    }
    void SetRetryReply(DWORD nRetryReply = 0) { m_nRetryReply = nRetryReply; }
    void SetBusyReply(DWORD nBusyReply) { m_nBusyReply = nBusyReply; }
    void SetMessagePendingDelay(DWORD nTimeout = 5000) { m_nTimeout = nTimeout; }

    BOOL m_bEnableBusy = TRUE;
    BOOL m_bEnableNotResponding = TRUE;
    DWORD m_nRetryReply = 0;
    DWORD m_nBusyReply = 1; // SERVERCALL_RETRYLATER
    DWORD m_nTimeout = 5000;
};

// The filter of the application, made by AfxOleInit; null before.
COleMessageFilter* AFXAPI AfxOleGetMessageFilter();
