// Mutexes (named or not) and named events: created and opened through the machine server,
// which holds one namespace per machine ("Global\") and one per session ("Local\", and names
// without a prefix). The security descriptor given at creation is kept with the object; an
// open gets the handle and the descriptor in one answer and checks it here, against the
// caller's effective token, closing the handle again when access is denied.
#pragma once

#include "server/requests.h"
#include <minwinbase.h>
#include <winnt.h>

#include <memory>
#include <string>

namespace winsim
{
class KernelObject;
}

namespace winsim::kernel
{
// One kind of object the server names: what the server calls it, its rights (the mapping's
// GenericAll is all of them), this process's stand-in for one, and its create request, whose
// `flag1` and `flag2` are CreateNamed's.
struct NamedKind
{
    server::Kind kind;
    GENERIC_MAPPING mapping;
    std::shared_ptr<KernelObject> (*proxy)(uint32_t serverHandle);
    DWORD (*create)
    (std::u16string name, uint32_t flag1, uint32_t flag2, std::string descriptor, server::ObjectReply& reply);
};
extern const NamedKind kMutexKind;
extern const NamedKind kEventKind;

// CreateMutexW (named or not) / CreateEventW of a named object. `flag1` and `flag2` are the initial owner
// for a mutex, manual reset and initial state for an event. Sets the last error (0, or
// ERROR_ALREADY_EXISTS with a handle to the existing object) as Windows does.
HANDLE CreateNamed(const NamedKind& kind, LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, uint32_t flag1,
                   uint32_t flag2);
// OpenMutexW / OpenEventW: ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED (also for no access
// asked), ERROR_PRIVILEGE_NOT_HELD (ACCESS_SYSTEM_SECURITY without SeSecurityPrivilege) or
// ERROR_INVALID_HANDLE (a name held by another kind of object) with null.
HANDLE OpenNamed(const NamedKind& kind, ACCESS_MASK desired, LPCWSTR name);
} // namespace winsim::kernel
