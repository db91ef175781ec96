// Tells the security area who another process of the machine is, from the process table, so
// that OpenProcessToken can build that process's token.
#include "process/process_table.h"
#include "security/token.h"

#include "core/handles.h"
#include "kernel/process_object.h"

#include <processthreadsapi.h>
#include <winerror.h>

namespace winsim::process
{
namespace
{
void Fill(const ProcessRecord& record, security::ProcessIdentity& out)
{
    out.pid = record.identity.pid;
    out.sessionId = record.identity.sessionId;
    out.userName = record.identity.userName;
}

DWORD ByHandle(HANDLE process, security::ProcessIdentity& out)
{
    ACCESS_MASK access = 0;
    if (!handles::LookupAs<kernel::ProcessRef>(process, &access))
        return ERROR_INVALID_HANDLE;
    if (!(access & (PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION)))
        return ERROR_ACCESS_DENIED;
    ProcessRecord record;
    if (DWORD error = RecordOf(process, record); error != ERROR_SUCCESS)
        return error;
    Fill(record, out);
    return ERROR_SUCCESS;
}

DWORD ById(DWORD pid, security::ProcessIdentity& out)
{
    ProcessRecord record;
    if (DWORD error = RecordOfPid(pid, record); error != ERROR_SUCCESS)
        return error;
    Fill(record, out);
    return ERROR_SUCCESS;
}

const bool g_registered = [] {
    security::SetProcessDirectory(security::ProcessDirectory{&ByHandle, &ById});
    return true;
}();
} // namespace
} // namespace winsim::process
