#include "core/fail.h"
#include "kernel/named_objects.h"

#include "client/server_connection.h"
#include "core/handles.h"
#include "kernel/object_security.h"
#include "kernel/remote_object.h"
#include "security/access.h"
#include "security/token.h"

#include <errhandlingapi.h>
#include <synchapi.h>
#include <winerror.h>

#include <string>

namespace winsim::kernel
{
namespace
{
// The caller's access check against a stored descriptor ("" grants everything).
DWORD CheckAccess(const std::string& descriptor, ACCESS_MASK desired, const NamedKind& kind,
                  ACCESS_MASK& granted)
{
    return access::Check(descriptor, desired, kind.mapping, granted);
}

HANDLE InsertProxy(const NamedKind& kind, uint32_t serverHandle, ACCESS_MASK access)
{
    return handles::Insert(kind.proxy(serverHandle), access);
}

// The server's answer to a create or open request, for the calling thread. A name past the
// limit fails here, before a request too large to send could be made of it.
template <class Request> DWORD Ask(const Request& request, server::ObjectReply& reply)
{
    if (request.name.size() > server::kMaxObjectName)
        return ERROR_FILENAME_EXCED_RANGE;
    DWORD error = ERROR_SUCCESS;
    auto* connection = client::ServerConnection::ForThread(error);
    if (!connection)
        return error;
    return connection->Call(request, reply);
}

// What the caller gets of an object it opens: ERROR_SUCCESS with the granted rights, or why not.
DWORD OpenAccess(const std::string& descriptor, ACCESS_MASK desired, const NamedKind& kind,
                 ACCESS_MASK& granted)
{
    if (desired == 0)
        return ERROR_ACCESS_DENIED;
    if ((desired & ACCESS_SYSTEM_SECURITY) &&
        !security::EffectiveToken()->PrivilegeEnabled(u"SeSecurityPrivilege"))
        return ERROR_PRIVILEGE_NOT_HELD;
    return CheckAccess(descriptor, desired, kind, granted);
}
} // namespace

// Constant-initialised, so that a static constructor of any file may already create one.
constinit const NamedKind kMutexKind{
    server::Kind::Mutex,
    {STANDARD_RIGHTS_READ | MUTANT_QUERY_STATE, STANDARD_RIGHTS_WRITE, STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE,
     MUTANT_ALL_ACCESS},
    [](uint32_t serverHandle) -> std::shared_ptr<KernelObject>
    { return std::make_shared<RemoteMutex>(serverHandle); },
    [](std::u16string name, uint32_t initialOwner, uint32_t, std::string descriptor,
       server::ObjectReply& reply) {
        return Ask(server::CreateMutexRequest{std::move(name), initialOwner != 0, std::move(descriptor)},
                   reply);
    },
};

constinit const NamedKind kEventKind{
    server::Kind::Event,
    {STANDARD_RIGHTS_READ | EVENT_QUERY_STATE, STANDARD_RIGHTS_WRITE | EVENT_MODIFY_STATE,
     STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE, EVENT_ALL_ACCESS},
    [](uint32_t serverHandle) -> std::shared_ptr<KernelObject>
    { return std::make_shared<RemoteEvent>(serverHandle); },
    [](std::u16string name, uint32_t manualReset, uint32_t initialState, std::string descriptor,
       server::ObjectReply& reply)
    {
        return Ask(server::CreateEventRequest{std::move(name), manualReset != 0, initialState != 0,
                                              std::move(descriptor)},
                   reply);
    },
};

HANDLE CreateNamed(const NamedKind& kind, LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, uint32_t flag1,
                   uint32_t flag2)
{
    std::string descriptor;
    if (DWORD error = DescriptorBytes(attributes, kind.mapping, descriptor); error != ERROR_SUCCESS)
        return FailWith(error, nullptr);
    std::u16string text = name ? std::u16string(name) : std::u16string();
    server::ObjectReply reply;
    DWORD error = kind.create(std::move(text), flag1, flag2, std::move(descriptor), reply);
    if (error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS)
        return FailWith(error, nullptr);
    ACCESS_MASK granted = kind.mapping.GenericAll;
    if (error == ERROR_ALREADY_EXISTS)
    {
        // The existing object answers as if asked for every right; when its descriptor denies
        // that, the handle gets what the descriptor does grant, so that a second instance
        // still learns that the object exists (ERROR_ALREADY_EXISTS rather than denied).
        if (CheckAccess(reply.descriptor, kind.mapping.GenericAll, kind, granted) != ERROR_SUCCESS &&
            CheckAccess(reply.descriptor, MAXIMUM_ALLOWED, kind, granted) != ERROR_SUCCESS)
        {
            RemoteHandle release(reply.handle);
            return FailWith(ERROR_ACCESS_DENIED, nullptr);
        }
    }
    HANDLE handle = InsertProxy(kind, reply.handle, granted);
    SetLastError(error);
    return handle;
}

HANDLE OpenNamed(const NamedKind& kind, ACCESS_MASK desired, LPCWSTR name)
{
    if (!name)
        return FailWith(ERROR_INVALID_PARAMETER, nullptr);
    server::ObjectReply reply;
    if (DWORD error = Ask(server::OpenNamedRequest{kind.kind, name}, reply); error != ERROR_SUCCESS)
        return FailWith(error, nullptr);
    ACCESS_MASK granted = 0;
    if (DWORD denied = OpenAccess(reply.descriptor, desired, kind, granted); denied != ERROR_SUCCESS)
    {
        RemoteHandle release(reply.handle);
        return FailWith(denied, nullptr);
    }
    HANDLE handle = InsertProxy(kind, reply.handle, granted);
    SetLastError(ERROR_SUCCESS);
    return handle;
}
} // namespace winsim::kernel
