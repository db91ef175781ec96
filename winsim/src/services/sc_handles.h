// The handles of the service control manager: a manager handle (OpenSCManagerW) and service
// handles (OpenServiceW, CreateServiceW), kept in the process's handle table with the rights
// the access check granted; and the frame every request of the manager runs in.
#pragma once

#include "core/guarded.h"
#include "core/handles.h"
#include "registry/names.h"

#include <errhandlingapi.h>

#include <winsvc.h>

#include <memory>
#include <utility>
#include <string>

namespace winsim::services
{
class ManagerObject : public KernelObject
{
public:
    const char* TypeName() const override { return "SCManager"; }
};

class ServiceObject : public KernelObject
{
public:
    explicit ServiceObject(std::u16string serviceName) : name(std::move(serviceName)) {}
    const char* TypeName() const override { return "Service"; }
    const std::u16string name; // as stored
};

// The longest name a service may have, in characters: its key's name in the store, which no
// longer name fits (the registry's own limit, so the two cannot part).
constexpr size_t kMaxServiceNameLength = registry::kMaxKeyNameLength;
// The longest display name, in characters.
constexpr size_t kMaxDisplayNameLength = 256;

// A name a service may have: 1 to kMaxServiceNameLength characters, no slash or backslash.
bool IsServiceName(LPCWSTR name);

SC_HANDLE NewManagerHandle(ACCESS_MASK granted);
SC_HANDLE NewServiceHandle(std::u16string name, ACCESS_MASK granted);

// ERROR_INVALID_HANDLE unless the handle is an open service handle. The calls that take one
// check it before their other arguments, as Windows does.
DWORD CheckServiceHandle(SC_HANDLE handle);
// Resolves a manager handle that must carry `rights`: ERROR_INVALID_HANDLE or
// ERROR_ACCESS_DENIED otherwise.
DWORD ResolveManager(SC_HANDLE handle, ACCESS_MASK rights);
// Resolves a service handle that must carry `rights`; the service's stored name.
DWORD ResolveService(SC_HANDLE handle, ACCESS_MASK rights, std::u16string& name);

// Checks `desired` against a self-relative descriptor (empty: none): the granted rights.
DWORD CheckDescriptor(const std::string& sd, ACCESS_MASK desired, const GENERIC_MAPPING& mapping,
                      ACCESS_MASK& granted);
// Checks the access to the service against its DACL and opens a handle with what was
// granted, recorded as held by this process. Inside the caller's transaction.
DWORD OpenChecked(const std::u16string& name, DWORD desired, SC_HANDLE& result);

// The generic rights of the manager and of services mapped to their own rights.
const GENERIC_MAPPING& ManagerMapping();
const GENERIC_MAPPING& ServiceMapping();

// Runs one request in the layer's frame (core/guarded.h): TRUE for ERROR_SUCCESS, which leaves
// the thread's last error as it was; any other Windows error becomes the last error. A
// machine-database failure that is not a full disk reads as ERROR_SERVICE_DATABASE_LOCKED.
template <class F> BOOL Request(const char* request, F&& body) noexcept
{
    DWORD rc = winsim::Guarded("services", request, ERROR_SERVICE_DATABASE_LOCKED, body);
    if (rc != ERROR_SUCCESS)
        SetLastError(rc);
    return rc == ERROR_SUCCESS ? TRUE : FALSE;
}

// Runs the request of an open of the manager or of a service (OpenSCManagerW, OpenServiceW,
// CreateServiceW): the handle the body made, and unlike the other requests a successful open
// sets the last error to ERROR_SUCCESS, as Windows' opens do. A request that fails after its
// body made the handle (the commit of its transaction, on a full disk) closes it again and
// answers null, so that no caller takes a failure for an open service.
template <class F> SC_HANDLE OpenRequest(const char* request, F&& body) noexcept
{
    SC_HANDLE result = nullptr;
    if (Request(request, [&]() -> DWORD { return body(result); }))
    {
        SetLastError(ERROR_SUCCESS);
        return result;
    }
    if (result)
        handles::Remove(reinterpret_cast<HANDLE>(result));
    return nullptr;
}
} // namespace winsim::services
