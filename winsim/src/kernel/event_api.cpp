// CreateEventW, OpenEventW, SetEvent, ResetEvent, PulseEvent.
#include <errhandlingapi.h>
#include <synchapi.h>

#include "core/builtin_modules.h"
#include "core/handles.h"
#include "kernel/event.h"
#include "kernel/named_objects.h"

using winsim::kernel::EventObject;

namespace
{
BOOL Change(HANDLE hEvent, DWORD (EventObject::*change)())
{
    ACCESS_MASK access = 0;
    auto event = winsim::handles::LookupAs<EventObject>(hEvent, &access);
    if (!event)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(access & EVENT_MODIFY_STATE))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD error = ((*event).*change)();
    if (error != ERROR_SUCCESS)
    {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}
} // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR lpName)
{
    if (!lpName || !*lpName)
    {
        SetLastError(ERROR_SUCCESS);
        return winsim::handles::Insert(
            std::make_shared<winsim::kernel::LocalEvent>(bManualReset, bInitialState), EVENT_ALL_ACCESS);
    }
    return winsim::kernel::CreateNamed(winsim::kernel::kEventKind, lpEventAttributes, lpName,
                                       bManualReset ? 1u : 0u, bInitialState ? 1u : 0u);
}

HANDLE OpenEventW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName)
{
    return winsim::kernel::OpenNamed(winsim::kernel::kEventKind, dwDesiredAccess, lpName);
}

BOOL SetEvent(HANDLE hEvent)
{
    return Change(hEvent, &EventObject::Set);
}

BOOL ResetEvent(HANDLE hEvent)
{
    return Change(hEvent, &EventObject::Reset);
}

BOOL PulseEvent(HANDLE hEvent)
{
    return Change(hEvent, &EventObject::Pulse);
}

WINSIM_EXPORT("kernel32.dll", CreateEventW);
WINSIM_EXPORT("kernel32.dll", OpenEventW);
WINSIM_EXPORT("kernel32.dll", SetEvent);
WINSIM_EXPORT("kernel32.dll", ResetEvent);
WINSIM_EXPORT("kernel32.dll", PulseEvent);
