#include "core/fail.h"
#include "kernel/named_objects.h"

#include "client/server_connection.h"
#include "core/handles.h"
#include "kernel/object_security.h"
#include "kernel/remote_object.h"
#include "security/access.h"

#include <errhandlingapi.h>
#include <synchapi.h>
#include <winerror.h>

#include <string>

namespace winsim::kernel
{
namespace
{
using server::Code;
using server::Reader;
using server::Writer;

const GENERIC_MAPPING& MappingOf(NamedKind kind)
{
    static const GENERIC_MAPPING mutex{STANDARD_RIGHTS_READ | MUTANT_QUERY_STATE, STANDARD_RIGHTS_WRITE,
                                       STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE, MUTANT_ALL_ACCESS};
    static const GENERIC_MAPPING event{STANDARD_RIGHTS_READ | EVENT_QUERY_STATE,
                                       STANDARD_RIGHTS_WRITE | EVENT_MODIFY_STATE,
                                       STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE, EVENT_ALL_ACCESS};
    return kind == NamedKind::Mutex ? mutex : event;
}

ACCESS_MASK AllAccess(NamedKind kind)
{
    return kind == NamedKind::Mutex ? MUTANT_ALL_ACCESS : EVENT_ALL_ACCESS;
}

// The caller's access check against a stored descriptor ("" grants everything).
DWORD CheckAccess(const std::string& descriptor, ACCESS_MASK desired, NamedKind kind, ACCESS_MASK& granted)
{
    return access::Check(descriptor.empty() ? nullptr : descriptor.data(), descriptor.size(), desired,
                         MappingOf(kind), &granted);
}

HANDLE InsertProxy(NamedKind kind, uint32_t serverHandle, ACCESS_MASK access)
{
    std::shared_ptr<KernelObject> proxy;
    if (kind == NamedKind::Mutex)
        proxy = std::make_shared<RemoteMutex>(serverHandle);
    else
        proxy = std::make_shared<RemoteEvent>(serverHandle);
    return handles::Insert(std::move(proxy), access);
}

// The server's answer to a create or open request, for the calling thread.
DWORD Ask(const Writer& request, Reader& reply)
{
    DWORD error = ERROR_SUCCESS;
    auto* connection = client::ServerConnection::ForThread(error);
    if (!connection)
        return error;
    connection->Call(request, reply, error);
    return error;
}
} // namespace

HANDLE CreateNamed(NamedKind kind, LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, uint32_t flag1, uint32_t flag2)
{
    std::string descriptor;
    if (DWORD error = DescriptorBytes(attributes, MappingOf(kind), descriptor); error != ERROR_SUCCESS)
        return FailWith(error, nullptr);
    Writer request(kind == NamedKind::Mutex ? Code::CreateMutex : Code::CreateEvent);
    request.Str(name ? std::u16string_view(name) : std::u16string_view());
    request.U32(flag1);
    if (kind == NamedKind::Event)
        request.U32(flag2);
    request.Bytes(descriptor);
    Reader reply;
    DWORD error = Ask(request, reply);
    if (error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS)
        return FailWith(error, nullptr);
    uint32_t serverHandle = reply.U32();
    std::string existing = reply.Bytes();
    ACCESS_MASK granted = AllAccess(kind);
    if (error == ERROR_ALREADY_EXISTS)
    {
        // The existing object answers as if asked for every right; when its descriptor denies
        // that, the handle gets what the descriptor does grant, so that a second instance
        // still learns that the object exists (ERROR_ALREADY_EXISTS rather than denied).
        if (CheckAccess(existing, AllAccess(kind), kind, granted) != ERROR_SUCCESS &&
            CheckAccess(existing, MAXIMUM_ALLOWED, kind, granted) != ERROR_SUCCESS)
        {
            RemoteHandle release(serverHandle);
            return FailWith(ERROR_ACCESS_DENIED, nullptr);
        }
    }
    HANDLE handle = InsertProxy(kind, serverHandle, granted);
    SetLastError(error);
    return handle;
}

HANDLE OpenNamed(NamedKind kind, ACCESS_MASK desired, LPCWSTR name)
{
    if (!name)
        return FailWith(ERROR_INVALID_PARAMETER, nullptr);
    std::u16string_view text(name);
    Reader security;
    DWORD error = Ask(Writer(Code::QueryNamed).U32(static_cast<uint32_t>(kind)).Str(text), security);
    if (error != ERROR_SUCCESS)
        return FailWith(error, nullptr);
    ACCESS_MASK granted = 0;
    if (DWORD denied = CheckAccess(security.Bytes(), desired, kind, granted); denied != ERROR_SUCCESS)
        return FailWith(denied, nullptr);
    Reader reply;
    error = Ask(Writer(Code::OpenNamed).U32(static_cast<uint32_t>(kind)).Str(text), reply);
    if (error != ERROR_SUCCESS)
        return FailWith(error, nullptr);
    HANDLE handle = InsertProxy(kind, reply.U32(), granted);
    SetLastError(ERROR_SUCCESS);
    return handle;
}
} // namespace winsim::kernel
