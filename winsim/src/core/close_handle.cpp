// CloseHandle: removes a handle from the process's table; the object ends with its last one.
#include <handleapi.h>
#include <errhandlingapi.h>
#include <winerror.h>

#include "core/builtin_modules.h"
#include "core/handles.h"

BOOL CloseHandle(HANDLE hObject)
{
    if (hObject == winsim::handles::CurrentProcessPseudo() || hObject == winsim::handles::CurrentThreadPseudo())
        return TRUE; // closing a pseudo-handle has no effect
    if (!winsim::handles::Remove(hObject))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

WINSIM_EXPORT("kernel32.dll", CloseHandle);
