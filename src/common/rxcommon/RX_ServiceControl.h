// Control of the product's main service "KVBXService": its state, its start, the wait until
// it has really started (running and holding its global mutex "RX_MUTEX_RUNNING_SRV_CORE"),
// the request to stop (the registry flag "Rein" and a pulse of the global event
// "RX_EVENT_RXSRV_EXIT", not a stop control), and the wait until a named service has stopped.
// Every operation returns a result code and logs its failures; none waits unless it says so.
#pragma once

#include "KvComn_Event.h"

#include <windows.h>

namespace ServiceControl
{
// 0x00040200 running, 0x00040208 start pending, 0x00040202 any other state (the state goes
// to `state` when it is not null); 0x80040201 when the state cannot be read.
HRESULT IsServiceRunning(DWORD* state);

// Starts the service when it is stopped (without waiting for it) and waits for a pending
// start to reach running: 0x00040200 when it runs or was started; 0x80040201 for a failed
// start, a pending start that did not finish, or another state; the HRESULT_FROM_WIN32 form
// of the error when the service cannot be connected, opened or queried.
HRESULT StartService();

// Checks up to `checks` times, each after a pause of `pause` ms (on the cancel event when
// there is one), until the service runs and holds its mutex: 0x00040200 started, 0x00040202
// cancelled, 0x80040201 not started in time (or stopped, with `failWhenStopped`), 0x80040204
// for zero checks, 0x80040210 when the state cannot be read, the HRESULT_FROM_WIN32 form of
// a failed wait on the cancel event.
HRESULT WaitServiceStartCompletion(DWORD& checks, DWORD& pause, KvCommon::Synchronize::Event* cancel,
                                   bool failWhenStopped);
// The same with the checks and the pause from HKLM "Software\Korvalenti\Brindlex\2\RXSrv"
// ("ServiceStartWaitRetryCount", 360 when missing or 0; "ServiceStartWaitWaitTime", 1000),
// bounded only where nobody can mean it: a pause of INFINITE counts as 60 s, and no more
// checks are made than the pause fills a day with (a pause of 0 counts as 1 ms, a pause of
// more than a day as a day with one check).
HRESULT WaitServiceStartCompletion(KvCommon::Synchronize::Event* cancel, bool failWhenStopped);

// Asks a running service to end: 0x00040200 when asked or when it was not running,
// 0x00040208 while it is start pending (nothing written), the failure of IsServiceRunning,
// 0x80040201 when the flag cannot be written, the HRESULT_FROM_WIN32 form of a failed event
// call.
HRESULT StopService();

// Waits until the named service is stopped (the first check at once, then one each pause):
// 0x00040200 stopped, 0x80040201 not in time, the HRESULT_FROM_WIN32 form of the error when
// it cannot be connected, opened or queried.
HRESULT WaitServiceStop(DWORD& checks, DWORD& pause, const WCHAR* serviceName);
} // namespace ServiceControl
