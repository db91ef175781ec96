// CreateMutexW, OpenMutexW, ReleaseMutex.
#include <errhandlingapi.h>
#include <synchapi.h>

#include "core/builtin_modules.h"
#include "core/handles.h"
#include "kernel/named_objects.h"
#include "kernel/remote_object.h"

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName)
{
    return winsim::kernel::CreateNamed(winsim::kernel::kMutexKind, lpMutexAttributes, lpName,
                                       bInitialOwner ? 1u : 0u, 0);
}

HANDLE OpenMutexW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName)
{
    return winsim::kernel::OpenNamed(winsim::kernel::kMutexKind, dwDesiredAccess, lpName);
}

BOOL ReleaseMutex(HANDLE hMutex)
{
    auto mutex = winsim::handles::LookupAs<winsim::kernel::RemoteMutex>(hMutex);
    if (!mutex)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (DWORD error = mutex->Release(); error != ERROR_SUCCESS)
    {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

WINSIM_EXPORT("kernel32.dll", CreateMutexW);
WINSIM_EXPORT("kernel32.dll", OpenMutexW);
WINSIM_EXPORT("kernel32.dll", ReleaseMutex);
