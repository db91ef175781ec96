#include "services/sc_handles.h"

#include "security/access.h"
#include "services/config_store.h"
#include "services/status_store.h"

#include <errhandlingapi.h>
#include <processthreadsapi.h>


namespace winsim::services
{
bool IsServiceName(LPCWSTR name)
{
    if (!name || !*name)
        return false;
    std::u16string_view view(name);
    return view.size() <= kMaxServiceNameLength && view.find_first_of(u"/\\") == std::u16string_view::npos;
}

SC_HANDLE NewManagerHandle(ACCESS_MASK granted)
{
    return reinterpret_cast<SC_HANDLE>(handles::Insert(std::make_shared<ManagerObject>(), granted));
}

SC_HANDLE NewServiceHandle(std::u16string name, ACCESS_MASK granted)
{
    return reinterpret_cast<SC_HANDLE>(handles::Insert(std::make_shared<ServiceObject>(std::move(name)), granted));
}

DWORD ResolveManager(SC_HANDLE handle, ACCESS_MASK rights)
{
    ACCESS_MASK granted = 0;
    if (!handle || !handles::LookupAs<ManagerObject>(reinterpret_cast<HANDLE>(handle), &granted))
        return ERROR_INVALID_HANDLE;
    return (granted & rights) == rights ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD CheckServiceHandle(SC_HANDLE handle)
{
    return handle && handles::LookupAs<ServiceObject>(reinterpret_cast<HANDLE>(handle)) ? ERROR_SUCCESS
                                                                                       : ERROR_INVALID_HANDLE;
}

DWORD ResolveService(SC_HANDLE handle, ACCESS_MASK rights, std::u16string& name)
{
    ACCESS_MASK granted = 0;
    auto service = handle ? handles::LookupAs<ServiceObject>(reinterpret_cast<HANDLE>(handle), &granted) : nullptr;
    if (!service)
        return ERROR_INVALID_HANDLE;
    name = service->name;
    return (granted & rights) == rights ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD CheckDescriptor(const std::string& sd, ACCESS_MASK desired, const GENERIC_MAPPING& mapping,
                      ACCESS_MASK& granted)
{
    return access::Check(sd, desired, mapping, granted);
}

DWORD OpenChecked(const std::u16string& name, DWORD desired, SC_HANDLE& result)
{
    ACCESS_MASK granted = 0;
    if (DWORD rc = CheckDescriptor(ReadSecurity(name), desired, ServiceMapping(), granted))
        return rc;
    result = NewServiceHandle(name, granted);
    AddOpenHandle(name, GetCurrentProcessId(), reinterpret_cast<uintptr_t>(result));
    return ERROR_SUCCESS;
}

const GENERIC_MAPPING& ManagerMapping()
{
    static const GENERIC_MAPPING mapping = {
        STANDARD_RIGHTS_READ | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS,
        STANDARD_RIGHTS_WRITE | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG,
        STANDARD_RIGHTS_EXECUTE | SC_MANAGER_CONNECT | SC_MANAGER_LOCK, SC_MANAGER_ALL_ACCESS};
    return mapping;
}

const GENERIC_MAPPING& ServiceMapping()
{
    static const GENERIC_MAPPING mapping = {
        STANDARD_RIGHTS_READ | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
            SERVICE_ENUMERATE_DEPENDENTS,
        STANDARD_RIGHTS_WRITE | SERVICE_CHANGE_CONFIG,
        STANDARD_RIGHTS_EXECUTE | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE |
            SERVICE_USER_DEFINED_CONTROL,
        SERVICE_ALL_ACCESS};
    return mapping;
}
} // namespace winsim::services
