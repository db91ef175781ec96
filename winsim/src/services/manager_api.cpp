// OpenSCManagerW, OpenServiceW, CloseServiceHandle.
#include <winsvc.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "core/text.h"
#include "services/default_security.h"
#include "services/lifecycle.h"
#include "services/sc_handles.h"

#include <processthreadsapi.h>

using namespace winsim::services;
namespace machine = winsim::machine;


// Connects to the local machine's active database with the access its DACL grants.
SC_HANDLE OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess)
{
    return OpenRequest("OpenSCManagerW", [&](SC_HANDLE& result) -> DWORD {
        if (lpMachineName && *lpMachineName)
            return RPC_S_SERVER_UNAVAILABLE;
        if (lpDatabaseName && !winsim::text::EqualNoCase(lpDatabaseName, SERVICES_ACTIVE_DATABASEW))
            return winsim::text::EqualNoCase(lpDatabaseName, SERVICES_FAILED_DATABASEW) ? ERROR_DATABASE_DOES_NOT_EXIST
                                                                                      : ERROR_INVALID_NAME;
        ACCESS_MASK granted = 0;
        if (DWORD rc = CheckDescriptor(ManagerSecurity(), dwDesiredAccess | SC_MANAGER_CONNECT, ManagerMapping(),
                                       granted))
            return rc;
        result = NewManagerHandle(granted);
        return ERROR_SUCCESS;
    });
}

// Opens an existing service, name without case, with the access its DACL grants.
SC_HANDLE OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess)
{
    return OpenRequest("OpenServiceW", [&](SC_HANDLE& result) -> DWORD {
        if (DWORD rc = ResolveManager(hSCManager, SC_MANAGER_CONNECT))
            return rc;
        if (!IsServiceName(lpServiceName))
            return ERROR_INVALID_NAME;
        // What an open writes (the record of its handle) goes with the handle, so like a
        // removal it may draw on the space held back: a full disk still lets a service be
        // opened, to be queried, stopped or deleted.
        machine::Transaction transaction(machine::Space::Frees);
        auto config = ReadLiveConfig(lpServiceName);
        if (!config)
        {
            transaction.Commit(); // a service that went with its last holder stays gone
            return ERROR_SERVICE_DOES_NOT_EXIST;
        }
        if (DWORD rc = OpenChecked(config->name, dwDesiredAccess, result))
            return rc;
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

// Closes a manager or service handle; a service marked for deletion goes with its last one.
BOOL CloseServiceHandle(SC_HANDLE hSCObject)
{
    return Request("CloseServiceHandle", [&]() -> DWORD {
        auto object = hSCObject ? winsim::handles::Lookup(reinterpret_cast<HANDLE>(hSCObject)) : nullptr;
        auto service = std::dynamic_pointer_cast<ServiceObject>(object);
        if (!service && !std::dynamic_pointer_cast<ManagerObject>(object))
            return ERROR_INVALID_HANDLE;
        winsim::handles::Remove(reinterpret_cast<HANDLE>(hSCObject));
        if (service)
        {
            machine::Transaction transaction(machine::Space::Frees);
            RemoveOpenHandle(service->name, GetCurrentProcessId(), reinterpret_cast<uintptr_t>(hSCObject));
            DeleteIfUnused(service->name);
            transaction.Commit();
        }
        return ERROR_SUCCESS;
    });
}

WINSIM_EXPORT("advapi32.dll", OpenSCManagerW);
WINSIM_EXPORT("advapi32.dll", OpenServiceW);
WINSIM_EXPORT("advapi32.dll", CloseServiceHandle);
