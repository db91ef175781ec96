#include "KvComn_TerminalService.h"

#include "KvComn_Library.h"
#include "KvComn_Platform.h"

#include <wtsapi32.h>

namespace KvCommon::TerminalService
{
namespace
{
constexpr DWORD kXpOrLater = 21;
constexpr DWORD kVistaOrLater = 25;
constexpr DWORD kConnectStateSize = 4;

using CreateEnvironmentBlockFn = BOOL(LPVOID*, HANDLE, BOOL);
using DestroyEnvironmentBlockFn = BOOL(LPVOID);
using EnumerateSessionsFn = BOOL(HANDLE, DWORD, DWORD, PWTS_SESSION_INFOW*, DWORD*);
using QuerySessionInformationFn = BOOL(HANDLE, DWORD, WTS_INFO_CLASS, LPWSTR*, DWORD*);
using FreeMemoryFn = void(PVOID);

void SetError(DWORD* error, DWORD value)
{
    if (error)
        *error = value;
}

// The operating-system test of the session functions: Windows XP or later.
bool RequireXp(DWORD* error)
{
    return Platform::RequireOsType(kXpOrLater, error);
}

// Resolves one export of a loaded library; a null address fails with 6.
template <typename Fn> bool Resolve(Library::Base& library, Fn*& function, LPCSTR name, DWORD* error)
{
    if (!library.GetProcAddress(&function, name, error))
        return false;
    if (!function)
    {
        SetError(error, ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}
} // namespace

bool StartImpersonateLoggedOnUser(LPVOID* environment, HANDLE token, bool inherit, DWORD* error)
{
    if (!::ImpersonateLoggedOnUser(token))
    {
        SetError(error, ::GetLastError());
        return false;
    }
    if (environment)
    {
        DWORD blockError = ERROR_SUCCESS;
        if (!CreateEnvironmentBlock(environment, token, inherit, &blockError))
        {
            ::RevertToSelf();
            SetError(error, blockError);
            return false;
        }
    }
    SetError(error, ERROR_SUCCESS);
    return true;
}

bool EndImpersonateLoggedOnUser(LPVOID environment, DWORD* error)
{
    if (environment)
    {
        DWORD destroyError = ERROR_SUCCESS;
        if (!DestroyEnvironmentBlock(environment, &destroyError))
        {
            ::RevertToSelf();
            SetError(error, destroyError);
            return false;
        }
    }
    if (!::RevertToSelf())
    {
        SetError(error, ::GetLastError());
        return false;
    }
    SetError(error, ERROR_SUCCESS);
    return true;
}

bool CreateEnvironmentBlock(LPVOID* block, HANDLE token, bool inherit, DWORD* error)
{
    if (!block)
    {
        SetError(error, ERROR_INVALID_HANDLE);
        return false;
    }
    Library::Base userenv;
    CreateEnvironmentBlockFn* create = nullptr;
    if (!userenv.Load(u"userenv.dll", false, error) || !Resolve(userenv, create, "CreateEnvironmentBlock", error))
        return false;
    if (!create(block, token, inherit ? TRUE : FALSE))
    {
        SetError(error, ::GetLastError());
        return false;
    }
    SetError(error, ERROR_SUCCESS);
    return true;
}

bool DestroyEnvironmentBlock(LPVOID block, DWORD* error)
{
    Library::Base userenv;
    DestroyEnvironmentBlockFn* destroy = nullptr;
    if (!userenv.Load(u"userenv.dll", false, error) || !Resolve(userenv, destroy, "DestroyEnvironmentBlock", error))
        return false;
    if (!destroy(block))
    {
        SetError(error, ::GetLastError());
        return false;
    }
    SetError(error, ERROR_SUCCESS);
    return true;
}

bool GetSessions(std::vector<SessionEntry>& sessions, bool includeSession0, DWORD* error)
{
    sessions.clear();
    if (!RequireXp(error))
        return false;
    Library::Base wtsapi32;
    EnumerateSessionsFn* enumerate = nullptr;
    FreeMemoryFn* freeMemory = nullptr;
    if (!wtsapi32.Load(u"wtsapi32.dll", false, error) || !Resolve(wtsapi32, enumerate, "WTSEnumerateSessionsW", error) ||
        !Resolve(wtsapi32, freeMemory, "WTSFreeMemory", error))
        return false;
    bool vista = Platform::CheckOsType(kVistaOrLater);
    PWTS_SESSION_INFOW info = nullptr;
    DWORD count = 0;
    if (!enumerate(WTS_CURRENT_SERVER_HANDLE, 0, 1, &info, &count))
    {
        // The terminal service does not answer: the console session stands for all.
        SetError(error, ::GetLastError());
        sessions.push_back({vista ? 1u : 0u, WTSActive});
        return true;
    }
    for (DWORD i = 0; i < count; ++i)
    {
        if (vista && info[i].SessionId == 0 && !includeSession0)
            continue;
        sessions.push_back({info[i].SessionId, static_cast<DWORD>(info[i].State)});
    }
    freeMemory(info);
    SetError(error, ERROR_SUCCESS);
    return true;
}

bool GetSessionIds(std::vector<DWORD>& sessionIds, bool includeSession0, DWORD* error)
{
    sessionIds.clear();
    std::vector<SessionEntry> sessions;
    if (!GetSessions(sessions, includeSession0, error))
        return false;
    for (const auto& s : sessions)
        sessionIds.push_back(s.dwSessionId);
    return true;
}

bool QuerySessionConnectState(DWORD& connectState, const DWORD& sessionId, DWORD* error)
{
    if (!RequireXp(error))
        return false;
    Library::Base wtsapi32;
    QuerySessionInformationFn* query = nullptr;
    FreeMemoryFn* freeMemory = nullptr;
    if (!wtsapi32.Load(u"wtsapi32.dll", false, error) ||
        !Resolve(wtsapi32, query, "WTSQuerySessionInformationW", error) ||
        !Resolve(wtsapi32, freeMemory, "WTSFreeMemory", error))
        return false;
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    if (!query(WTS_CURRENT_SERVER_HANDLE, sessionId, WTSConnectState, &buffer, &bytes))
    {
        SetError(error, ::GetLastError());
        return false;
    }
    bool fits = bytes == kConnectStateSize;
    if (fits)
        connectState = *reinterpret_cast<const DWORD*>(buffer);
    // Freed whatever its size, so that an answer of another size does not leak.
    freeMemory(buffer);
    SetError(error, fits ? ERROR_SUCCESS : static_cast<DWORD>(ERROR_INVALID_DATA));
    return fits;
}
} // namespace KvCommon::TerminalService
