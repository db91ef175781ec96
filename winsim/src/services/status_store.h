// The run-time status of the machine's services in machine.db, shared by every process of
// the machine: what the service last reported (state, accepted controls, exit codes, check
// point, wait hint), the process that runs it, the control waiting for it, and which
// processes hold handles to it. A service without a row has never run since the machine
// was made: it is stopped, with ERROR_SERVICE_NEVER_STARTED as its exit code.
//
// Every function runs inside the caller's machine::Transaction (or alone) and throws
// machine::DbError.
#pragma once

#include <winnt.h>

#include "core/internal_export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace winsim::services
{
struct Status
{
    DWORD state = 1; // SERVICE_STOPPED
    DWORD controlsAccepted = 0;
    DWORD win32ExitCode = 1077; // ERROR_SERVICE_NEVER_STARTED
    DWORD serviceExitCode = 0;
    DWORD checkPoint = 0;
    DWORD waitHint = 0;
    DWORD pid = 0;
    uint64_t processStart = 0; // the host's start time of the process, against reused pids
    bool connected = false;    // the process has called StartServiceCtrlDispatcherW
};

WINSIM_INTERNAL Status ReadStatus(std::u16string_view name);
WINSIM_INTERNAL void WriteStatus(std::u16string_view name, const Status& status);
// Forgets the service's status, its control and its handles (the service is deleted).
void ForgetStatus(std::u16string_view name);
// The services that are not stopped (upper-case names).
std::vector<std::u16string> ActiveServices();
// The service that the process runs, when the manager started one in it.
std::optional<std::u16string> ServiceOfProcess(DWORD pid);
// The arguments of the service's last start, NUL-separated.
std::u16string StartArguments(std::u16string_view name);
void SetStartArguments(std::u16string_view name, std::u16string_view arguments);

// A control on its way to the service: the controller posts it and waits for the answer,
// the service takes it and answers with its handler's result.
struct Control
{
    int64_t sequence = 0;
    DWORD code = 0;
};
int64_t PostControl(std::u16string_view name, DWORD code);
std::optional<Control> PendingControl(std::u16string_view name);
void AnswerControl(std::u16string_view name, int64_t sequence, DWORD result);
// The handler's result for the control, once answered.
WINSIM_INTERNAL std::optional<DWORD> ControlAnswer(std::u16string_view name, int64_t sequence);
// Answers a control that an earlier run of the service left unanswered (its process ended
// first) with ERROR_SERVICE_NOT_ACTIVE, so that the next run does not receive it.
void DropPendingControl(std::u16string_view name);

// Open service handles by process, so that a service marked for deletion goes with the
// last one in any process.
void AddOpenHandle(std::u16string_view name, DWORD pid, uint64_t handleId);
void RemoveOpenHandle(std::u16string_view name, DWORD pid, uint64_t handleId);
// The processes other than the caller's that hold handles to the service.
std::vector<DWORD> OtherHolders(std::u16string_view name, DWORD pid);
// Forgets every handle that the process held.
void ForgetHolder(std::u16string_view name, DWORD pid);
} // namespace winsim::services
