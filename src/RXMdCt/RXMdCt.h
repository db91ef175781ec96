// The module controller's application object. The installer runs the program once per
// action with a verb on its command line; start-up posts the verb's message to a hidden frame
// (MainFrm.h), whose handler runs the action on theApp and stores its result, which becomes
// the process exit code.
#pragma once

#include "KvComn_Mutex.h"
#include "StreamScanSwitchOffMark.h"

#include <afxwin.h>

#include <string>

class CRXMdCtApp : public CWinApp
{
public:
    CRXMdCtApp();
    ~CRXMdCtApp() override;

    // Start-up: common controls and OLE, the command line, the debug log, the single-instance
    // mutex, the hidden frame and the verb's message posted to it. FALSE after a failure, whose
    // code is then stored as the exit code.
    BOOL InitInstance() override;
    // Closes the mutex, ends the debug log and returns the stored exit code.
    int ExitInstance() override;

    void SetExitCode(const DWORD& dwExitCode);
    DWORD GetExitCode() const;
    // OLE for the main thread, with the message filter's dialogs off; false when OLE cannot be
    // initialised.
    bool InitializeAtl();

    // The status checks of the 0x402 message. Each returns a result code and sets its answer.
    // Whether the caller's token is a member of the well-known group (a group held only for
    // denial is no membership).
    HRESULT CheckTokenMembership(bool* pbIsMember, const DWORD* pdwWellKnownSidType);
    // Whether the Windows service exists; a service the manager does not know is a definite no.
    HRESULT CheckServiceExist(bool* pbExist, const std::u16string& strServiceName);
    // Whether the user interface runs, in the caller's session or machine-wide.
    HRESULT CheckUiInstanceExist(bool* pbExist);
    // The number of user sessions that are active or disconnected; 0x80040215 when no user
    // session is listed at all.
    HRESULT QueryCountOfUserSession(ULONGLONG* pullCount);

    // Shows a message box (caption null or empty: the application's name) and gives the
    // pressed button's value, 0 when no box was shown: 0x00040200, or 0x80040201 when the box
    // could not be shown.
    HRESULT ShowMessageBox(ULONGLONG* pullPressed, HWND hWnd, LPCWSTR pszText, LPCWSTR pszCaption,
                           UINT uType);

    // The framework actions of the 0x401 message; each returns the result code that becomes
    // the exit code.
    // "Start": the main service started (unless it runs) and the process excluded from the
    // engine until it ends.
    HRESULT StartFramework();
    // "Stop": the main service asked to stop while the process is excluded, then the wait for
    // it and "kvcomm" to stop.
    HRESULT StopFramework();
    // "UpdateQDXDriver": the firewall's drivers reinstalled. The result of the update; the
    // flag says whether a failed update left the drivers missing.
    HRESULT UpdateQDXDriver(bool* pbFallback);
    // The verb as the 0x401 message runs it: the exit code (0, 0x0004020E, the update's
    // failure, or 0x8004021C after the fallback: the managed-mode updater's error code stored
    // and stream scanning switched off and recorded).
    HRESULT UpdateQDXDriverAction();
    // Switches the firewall's stream scanning off and stamps the time: 0x00040200, 0x00040202
    // when it was off already, or the failure of the switch-off. Right before "Enable" 0 is
    // stored, the recording is marked as owed; the recording (marked or not) goes to
    // *pRecording, with the stamp done when it was.
    HRESULT DisableQDXStreamScan(const FILETIME* pftTime, SwitchOffRecording* pRecording = nullptr);
    // The switch-off recorded in the event log and in the upload queue (with new identifiers,
    // or with those the recording chose).
    HRESULT WriteDisableQDXStreamScanEventLog(const FILETIME* pftTime);
    // Whether the event log holds the recording's event: one written at its time or later and
    // numbered above the log's newest record when it was owed.
    HRESULT FindDisableQDXStreamScanEventLog(const SwitchOffRecording& recording, bool& bFound);
    // The newest record number of the log the switch-off's event goes to; 0 when it cannot be
    // read (the time alone then tells the event).
    DWORD NewestDisableQDXStreamScanEventNumber();
    HRESULT SaveDisableQDXStreamScanEventToDB(const FILETIME* pftTime);
    HRESULT SaveDisableQDXStreamScanEventToDB(const SwitchOffRecording& recording);
    // Each part the recording owes, done once; a marked part goes off the mark once done. An
    // earlier run's recording (bResumed) finds an event it wrote already in the log, and a
    // record it committed already as the queue's duplicate.
    void RecordQDXStreamScanSwitchOff(SwitchOffRecording& recording, bool bResumed);
    // The recordings that earlier runs left owed, completed; a mark of a switch-off that never
    // happened ("Enable" is not 0 and the stamp was not made) is withdrawn.
    void CompleteQDXStreamScanRecordings();
    // "UpdateULVRADriver": the engine's settings backed up, its service reinstalled, the
    // settings restored and the service started. 0x0004020E when all but the start succeeded.
    HRESULT UpdateULVRADriver();

    DECLARE_MESSAGE_MAP()

private:
    // Fails start-up with the code.
    BOOL FailInstance(DWORD dwExitCode);

    KvCommon::Synchronize::Mutex m_MutexAction; // only one instance runs at a time
    DWORD m_dwExitCode;
};

extern CRXMdCtApp theApp;
