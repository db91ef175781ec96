#include "services/process_watch.h"

#include "process/process_table.h"

#include <processthreadsapi.h>
#include <winerror.h>

namespace winsim::services
{
uint64_t CreationTime(HANDLE process)
{
    process::ProcessRecord record;
    return process::RecordOf(process, record) == ERROR_SUCCESS ? record.identity.createTime : 0;
}

bool ProcessAlive(DWORD pid, uint64_t createTime)
{
    if (pid == GetCurrentProcessId())
        return true;
    process::ProcessRecord record;
    DWORD error = process::RecordOfPid(pid, record);
    if (error == ERROR_INVALID_PARAMETER)
        return false; // no process of the machine has the pid
    if (error != ERROR_SUCCESS)
        return true;
    return !record.ended && (createTime == 0 || record.identity.createTime == createTime);
}
} // namespace winsim::services
