#include "KvComn_Process.h"

#include "KvComn_Library.h"
#include "KvComn_Platform.h"
#include "KvComn_SecurityAttributes.h"

namespace KvCommon::Process
{
namespace
{
constexpr DWORD kWindows2000OrLater = 20;
constexpr DWORD kVistaOrLater = 25;
constexpr DWORD kLocalSystemSid = 22; // WinLocalSystemSid
constexpr DWORD kAllInput = 0x04FF;   // QS_ALLINPUT

void SetError(DWORD* error, DWORD value)
{
    if (error)
        *error = value;
}
} // namespace

void DispatchWaitingMessages()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

DWORD GetCurrentProcessId()
{
    return ::GetCurrentProcessId();
}

DWORD GetCurrentThreadId()
{
    return ::GetCurrentThreadId();
}

bool IsWow64ModeProcess(bool& isWow64, DWORD* error)
{
    isWow64 = false;
    SetError(error, ERROR_SUCCESS);
    return true;
}

bool GetCurrentSessionId(DWORD& sessionId, DWORD* error)
{
    sessionId = 0xFFFFFFFF;
    if (!Platform::RequireOsType(kWindows2000OrLater, error))
        return false;
    Library::Base kernel32;
    BOOL (*processIdToSessionId)(DWORD, DWORD*) = nullptr;
    if (!kernel32.Load(u"kernel32.dll", false, error) ||
        !kernel32.GetProcAddress(&processIdToSessionId, "ProcessIdToSessionId", error))
        return false;
    if (!processIdToSessionId)
    {
        SetError(error, ERROR_INVALID_HANDLE);
        return false;
    }
    if (!processIdToSessionId(::GetCurrentProcessId(), &sessionId))
    {
        SetError(error, ::GetLastError());
        return false;
    }
    SetError(error, ERROR_SUCCESS);
    return true;
}

bool IsServiceSession(bool& isServiceSession, DWORD* error)
{
    isServiceSession = false;
    if (!Platform::RequireOsType(kWindows2000OrLater, error))
        return false;
    if (Platform::CheckOsType(kVistaOrLater))
    {
        DWORD sessionId = 0;
        if (!GetCurrentSessionId(sessionId, error))
            return false;
        isServiceSession = sessionId == 0;
    }
    else
    {
        bool isLocalSystem = false;
        if (!AccessControl::CheckTokenMembership(isLocalSystem, kLocalSystemSid, error))
            return false;
        isServiceSession = isLocalSystem;
    }
    SetError(error, ERROR_SUCCESS);
    return true;
}

DWORD MsgWaitForSingleObject(HANDLE handle, DWORD timeout)
{
    for (;;)
    {
        DispatchWaitingMessages();
        const DWORD result = ::MsgWaitForMultipleObjects(1, &handle, FALSE, timeout, kAllInput);
        if (result != WAIT_OBJECT_0 + 1)
            return result;
    }
}
} // namespace KvCommon::Process
