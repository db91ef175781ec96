#include "process/process_access.h"

#include "core/access.h"

#include <processthreadsapi.h>
#include <synchapi.h>

namespace winsim::process
{
DWORD CheckProcessAccess(const server::ProcessRecord&, ACCESS_MASK desired, ACCESS_MASK& granted)
{
    // A process's descriptor follows from its token, which the security area describes; until
    // it does, processes carry none, which grants every right.
    static const GENERIC_MAPPING mapping{STANDARD_RIGHTS_READ | PROCESS_VM_READ | PROCESS_QUERY_INFORMATION,
                                         STANDARD_RIGHTS_WRITE | PROCESS_CREATE_PROCESS | PROCESS_CREATE_THREAD |
                                             PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_DUP_HANDLE |
                                             PROCESS_TERMINATE | PROCESS_SET_QUOTA | PROCESS_SET_INFORMATION |
                                             PROCESS_SUSPEND_RESUME,
                                         STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                                         PROCESS_ALL_ACCESS};
    if (desired & MAXIMUM_ALLOWED)
        desired = (desired & ~MAXIMUM_ALLOWED) | PROCESS_ALL_ACCESS;
    return access::Check(nullptr, 0, desired, mapping, &granted);
}
} // namespace winsim::process
