#include "process/process_access.h"

#include "security/access.h"
#include "security/token.h"

#include <processthreadsapi.h>
#include <securitybaseapi.h>
#include <synchapi.h>

namespace winsim::process
{
namespace
{
const GENERIC_MAPPING kProcessMapping{
    STANDARD_RIGHTS_READ | PROCESS_VM_READ | PROCESS_QUERY_INFORMATION,
    STANDARD_RIGHTS_WRITE | PROCESS_CREATE_PROCESS | PROCESS_CREATE_THREAD | PROCESS_VM_OPERATION |
        PROCESS_VM_WRITE | PROCESS_DUP_HANDLE | PROCESS_TERMINATE | PROCESS_SET_QUOTA | PROCESS_SET_INFORMATION |
        PROCESS_SUSPEND_RESUME,
    STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, PROCESS_ALL_ACCESS};
} // namespace

DWORD CheckProcessAccess(const server::ProcessRecord& target, ACCESS_MASK desired, ACCESS_MASK& granted)
{
    // The debug privilege opens any process with every right asked for, as a process
    // without security would be opened.
    if (security::EffectiveToken()->PrivilegeEnabled(u"SeDebugPrivilege"))
    {
        if (desired & MAXIMUM_ALLOWED)
            desired = (desired & ~MAXIMUM_ALLOWED) | PROCESS_ALL_ACCESS;
        return access::Check(nullptr, 0, desired, kProcessMapping, &granted);
    }
    // A process's descriptor: its user owns it, and its token's default DACL says who may do
    // what with it.
    auto token = security::BuildToken(target.identity.userName, target.identity.sessionId);
    SECURITY_DESCRIPTOR sd;
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&sd, token->user.data(), FALSE);
    auto* dacl = token->defaultDacl.empty() ? nullptr : reinterpret_cast<PACL>(token->defaultDacl.data());
    SetSecurityDescriptorDacl(&sd, TRUE, dacl, FALSE);
    return access::Check(&sd, sizeof sd, desired, kProcessMapping, &granted);
}
} // namespace winsim::process
