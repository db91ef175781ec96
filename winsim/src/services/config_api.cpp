// CreateServiceW, ChangeServiceConfigW, DeleteService.
#include <winsvc.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "core/text.h"
#include "security/accounts.h"
#include "services/default_security.h"
#include "services/lifecycle.h"
#include "services/sc_handles.h"

using namespace winsim::services;
namespace machine = winsim::machine;

namespace
{

// Boot and system starts are for drivers only.
bool ValidStart(DWORD start, DWORD type)
{
    if (start > SERVICE_DISABLED)
        return false;
    return start >= SERVICE_AUTO_START || (type & SERVICE_DRIVER) != 0;
}

std::vector<std::u16string> ParseList(LPCWSTR list)
{
    std::vector<std::u16string> names;
    for (const WCHAR* p = list; p && *p; p += names.back().size() + 1)
        names.emplace_back(p);
    return names;
}

// The account a new service runs as: LocalSystem for a program unless one is named.
std::u16string Account(LPCWSTR startName, DWORD type)
{
    if (startName && *startName)
        return startName;
    return RunsInProcess(type) ? u"LocalSystem" : u"";
}

// An account a service program can run as: LocalSystem, the service accounts of NT AUTHORITY,
// or a user of the machine, bare or as ".\name" or "COMPUTER\name".
bool IsServiceAccount(std::u16string_view account)
{
    using winsim::text::EqualNoCase;
    if (EqualNoCase(account, u"LocalSystem"))
        return true;
    const size_t slash = account.rfind(u'\\');
    const auto domain = slash == std::u16string_view::npos ? std::u16string_view() : account.substr(0, slash);
    const auto user = slash == std::u16string_view::npos ? account : account.substr(slash + 1);
    if (EqualNoCase(domain, u"NT AUTHORITY"))
        return EqualNoCase(user, u"LocalService") || EqualNoCase(user, u"NetworkService") ||
               EqualNoCase(user, u"SYSTEM");
    if (!domain.empty() && domain != u"." && !EqualNoCase(domain, winsim::security::ComputerName()))
        return false;
    return !user.empty() && winsim::security::FindUser(user).has_value();
}

// Applies the requested changes (SERVICE_NO_CHANGE and null keep a setting) and checks them.
DWORD Apply(Config& c, DWORD type, DWORD start, DWORD errorControl, LPCWSTR image, LPCWSTR group,
            LPCWSTR dependencies, LPCWSTR startName, LPCWSTR displayName)
{
    if (type != SERVICE_NO_CHANGE)
        c.type = type;
    if (start != SERVICE_NO_CHANGE)
        c.start = start;
    if (errorControl != SERVICE_NO_CHANGE)
        c.errorControl = errorControl;
    if (!ValidType(c.type) || !ValidStart(c.start, c.type) || c.errorControl > SERVICE_ERROR_CRITICAL)
        return ERROR_INVALID_PARAMETER;
    if (image)
        c.imagePath = image;
    if (c.imagePath.empty())
        return ERROR_INVALID_PARAMETER;
    if (group)
        c.group = group;
    if (dependencies)
        c.dependencies = ParseList(dependencies);
    for (const auto& dependency : c.dependencies)
        if (winsim::text::EqualNoCase(dependency, c.name))
            return ERROR_CIRCULAR_DEPENDENCY;
    if (startName)
    {
        c.objectName = Account(startName, c.type);
        // A driver's start name is its driver object, not an account.
        if (RunsInProcess(c.type) && !IsServiceAccount(c.objectName))
            return ERROR_INVALID_SERVICE_ACCOUNT;
    }
    if (displayName)
        c.displayName = displayName;
    if (DisplayNameTaken(c.displayName, c.name))
        return ERROR_DUPLICATE_SERVICE_NAME;
    return ERROR_SUCCESS;
}
} // namespace

// Adds a service to the machine, stopped, with the default DACL, and opens it.
SC_HANDLE CreateServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, LPCWSTR lpDisplayName, DWORD dwDesiredAccess,
                         DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl, LPCWSTR lpBinaryPathName,
                         LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId, LPCWSTR lpDependencies,
                         LPCWSTR lpServiceStartName, LPCWSTR lpPassword)
{
    return OpenRequest("CreateServiceW", [&](SC_HANDLE& result) -> DWORD {
        if (DWORD rc = ResolveManager(hSCManager, SC_MANAGER_CREATE_SERVICE))
            return rc;
        if (!IsServiceName(lpServiceName) ||
            (lpDisplayName && std::u16string_view(lpDisplayName).size() > kMaxDisplayNameLength))
            return ERROR_INVALID_NAME;
        if (!lpBinaryPathName || !*lpBinaryPathName || (lpdwTagId && (!lpLoadOrderGroup || !*lpLoadOrderGroup)))
            return ERROR_INVALID_PARAMETER;
        machine::Transaction transaction;
        if (auto existing = ReadLiveConfig(lpServiceName))
            return existing->deletePending ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS;
        Config c;
        c.name = lpServiceName;
        c.objectName = Account(lpServiceStartName, dwServiceType);
        if (DWORD rc = Apply(c, dwServiceType, dwStartType, dwErrorControl, lpBinaryPathName, lpLoadOrderGroup,
                             lpDependencies, lpServiceStartName, lpDisplayName))
            return rc;
        WriteConfig(c);
        WriteSecurity(c.name, NewServiceSecurity());
        if (lpdwTagId)
            *lpdwTagId = 0;
        if (DWORD rc = OpenChecked(c.name, dwDesiredAccess, result))
            return rc;
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

// Changes the settings that are given; the others stay.
BOOL ChangeServiceConfigW(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                          LPCWSTR lpBinaryPathName, LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId,
                          LPCWSTR lpDependencies, LPCWSTR lpServiceStartName, LPCWSTR lpPassword,
                          LPCWSTR lpDisplayName)
{
    return Request("ChangeServiceConfigW", [&]() -> DWORD {
        std::u16string name;
        if (DWORD rc = ResolveService(hService, SERVICE_CHANGE_CONFIG, name))
            return rc;
        machine::Transaction transaction;
        auto config = ReadConfig(name);
        if (!config)
            return ERROR_SERVICE_DOES_NOT_EXIST;
        if (config->deletePending)
            return ERROR_SERVICE_MARKED_FOR_DELETE;
        if (DWORD rc = Apply(*config, dwServiceType, dwStartType, dwErrorControl, lpBinaryPathName, lpLoadOrderGroup,
                             lpDependencies, lpServiceStartName, lpDisplayName))
            return rc;
        if (lpdwTagId)
            *lpdwTagId = 0;
        WriteConfig(*config);
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

// Marks the service for deletion (and disables it); it goes when stopped and no longer open.
BOOL DeleteService(SC_HANDLE hService)
{
    return Request("DeleteService", [&]() -> DWORD {
        std::u16string name;
        if (DWORD rc = ResolveService(hService, DELETE, name))
            return rc;
        machine::Transaction transaction(machine::Space::Frees);
        auto config = ReadConfig(name);
        if (!config)
            return ERROR_SERVICE_DOES_NOT_EXIST;
        if (config->deletePending)
            return ERROR_SERVICE_MARKED_FOR_DELETE;
        config->deletePending = true;
        config->start = SERVICE_DISABLED;
        WriteConfig(*config);
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

WINSIM_EXPORT("advapi32.dll", CreateServiceW);
WINSIM_EXPORT("advapi32.dll", ChangeServiceConfigW);
WINSIM_EXPORT("advapi32.dll", DeleteService);
