// The framework starter and stopper: starts and stops the product's main service
// "KVBXService" (then "kvcomm" stops with it) and holds the exclusion of the current
// process from the engine's matching while it does. One instance per process, made on first
// use and destroyed at process exit, which readmits the process.
#pragma once

#include "ExcludeCurrentProcess.h"

#include <windows.h>

class CRXSuppSrvCtl
{
public:
    // The process-wide instance, never null.
    static CRXSuppSrvCtl* GetInstance();

    virtual ~CRXSuppSrvCtl();
    CRXSuppSrvCtl(const CRXSuppSrvCtl&) = delete;
    CRXSuppSrvCtl& operator=(const CRXSuppSrvCtl&) = delete;

    // Starts the main service unless it runs and waits until it holds its running mutex;
    // then, with `exclude`, the result of ExcludeProcess. 0x80040201 when starting or
    // waiting failed.
    HRESULT StartSrv(bool exclude);
    // Asks the main service to stop; then, with `unexclude`, readmits the process.
    // 0x80040201 when the request failed.
    HRESULT StopSrv(bool unexclude);
    // Waits up to twelve minutes for "KVBXService", then as long for "kvcomm": 0x00040200,
    // or 0x80040201 when the main service did not stop (the wait for "kvcomm" only logs).
    HRESULT WaitSrvUntilStop();
    // Polls the engine's service "KVBMServer" while it is pending and answers whether it
    // runs (a service that is not installed does not): 0x00040200, or 0x80040201 when it
    // cannot be queried or stayed pending.
    HRESULT UlvraSrvRunning(bool* pbRunning);
    static bool IsPendingState(DWORD dwState);

    // Excludes the process from the engine when the product is installed in a known
    // version and both the main service and the engine's service run: 0x00040200 (also
    // when there is nothing to exclude from), 0x00040203 when the engine's service does not
    // run, 0x80040201 when the exclusion failed. A held exclusion is ended first.
    HRESULT ExcludeProcess();
    // Ends a held exclusion: 0x00040200.
    HRESULT UnExcludeProcess();

private:
    CRXSuppSrvCtl();

    Ulvra::CExcludeCurrentProcess* m_pExcludeCurrentProcess;
};
