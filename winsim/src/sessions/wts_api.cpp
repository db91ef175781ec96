// The terminal-service functions over the machine's session table.
#include <wtsapi32.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "core/process_context.h"
#include "security/accounts.h"
#include "sessions/session_table.h"

#include <cstring>

using winsim::Fail;
using winsim::Succeed;

namespace
{
// A LocalAlloc block holding a copy of the bytes.
void* Block(const void* data, size_t size)
{
    void* block = LocalAlloc(LMEM_FIXED, size ? size : 1);
    if (block && size)
        std::memcpy(block, data, size);
    return block;
}

BOOL Answer(const void* data, size_t size, LPWSTR* out, DWORD* bytes)
{
    void* block = Block(data, size);
    if (!block)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    *out = static_cast<LPWSTR>(block);
    *bytes = static_cast<DWORD>(size);
    return Succeed();
}

BOOL AnswerText(const std::u16string& text, LPWSTR* out, DWORD* bytes)
{
    return Answer(text.c_str(), (text.size() + 1) * sizeof(WCHAR), out, bytes);
}
} // namespace

BOOL WTSEnumerateSessionsW(HANDLE hServer, DWORD Reserved, DWORD Version, PWTS_SESSION_INFOW* ppSessionInfo,
                           DWORD* pCount)
{
    if (!ppSessionInfo || !pCount || Reserved != 0 || Version != 1)
        return Fail(ERROR_INVALID_PARAMETER);
    if (hServer != WTS_CURRENT_SERVER_HANDLE)
        return Fail(ERROR_INVALID_HANDLE);
    if (winsim::sessions::ServiceDown())
        return Fail(RPC_S_INVALID_BINDING);
    auto sessions = winsim::sessions::All();
    // One block: the entries, then their station names.
    size_t size = sessions.size() * sizeof(WTS_SESSION_INFOW);
    for (const auto& s : sessions)
        size += (s.windowStation.size() + 1) * sizeof(WCHAR);
    auto block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size ? size : 1));
    if (!block)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    auto entries = reinterpret_cast<WTS_SESSION_INFOW*>(block);
    BYTE* strings = block + sessions.size() * sizeof(WTS_SESSION_INFOW);
    for (size_t i = 0; i < sessions.size(); ++i)
    {
        size_t n = (sessions[i].windowStation.size() + 1) * sizeof(WCHAR);
        std::memcpy(strings, sessions[i].windowStation.c_str(), n);
        entries[i] = WTS_SESSION_INFOW{sessions[i].id, reinterpret_cast<LPWSTR>(strings),
                                       static_cast<WTS_CONNECTSTATE_CLASS>(sessions[i].state)};
        strings += n;
    }
    *ppSessionInfo = entries;
    *pCount = static_cast<DWORD>(sessions.size());
    return Succeed();
}

BOOL WTSQuerySessionInformationW(HANDLE hServer, DWORD SessionId, WTS_INFO_CLASS WTSInfoClass, LPWSTR* ppBuffer,
                                 DWORD* pBytesReturned)
{
    if (!ppBuffer || !pBytesReturned)
        return Fail(ERROR_INVALID_PARAMETER);
    if (hServer != WTS_CURRENT_SERVER_HANDLE)
        return Fail(ERROR_INVALID_HANDLE);
    if (winsim::sessions::ServiceDown())
        return Fail(RPC_S_INVALID_BINDING);
    DWORD id = SessionId == WTS_CURRENT_SESSION ? static_cast<DWORD>(winsim::process::Current().sessionId) : SessionId;
    auto session = winsim::sessions::Find(id);
    if (!session)
        return Fail(ERROR_CTX_WINSTATION_NOT_FOUND);
    switch (WTSInfoClass)
    {
    case WTSSessionId:
        return Answer(&session->id, sizeof session->id, ppBuffer, pBytesReturned);
    case WTSConnectState: {
        INT state = static_cast<INT>(session->state);
        return Answer(&state, sizeof state, ppBuffer, pBytesReturned);
    }
    case WTSUserName:
        return AnswerText(session->user, ppBuffer, pBytesReturned);
    case WTSWinStationName:
        return AnswerText(session->windowStation, ppBuffer, pBytesReturned);
    case WTSDomainName:
        return AnswerText(session->user.empty() ? u"" : winsim::security::ComputerName(), ppBuffer, pBytesReturned);
    case WTSClientProtocolType: {
        USHORT console = 0;
        return Answer(&console, sizeof console, ppBuffer, pBytesReturned);
    }
    case WTSClientBuildNumber: {
        ULONG build = 0;
        return Answer(&build, sizeof build, ppBuffer, pBytesReturned);
    }
    case WTSInitialProgram:
    case WTSApplicationName:
    case WTSWorkingDirectory:
    case WTSClientName:
    case WTSClientDirectory:
        return AnswerText(u"", ppBuffer, pBytesReturned);
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
}

void WTSFreeMemory(PVOID pMemory)
{
    LocalFree(pMemory);
}

DWORD WTSGetActiveConsoleSessionId()
{
    for (const auto& s : winsim::sessions::All())
        if (s.windowStation == u"Console" && s.state == WTSActive)
            return s.id;
    return 0xFFFFFFFF;
}

WINSIM_EXPORT("wtsapi32.dll", WTSEnumerateSessionsW);
WINSIM_EXPORT("wtsapi32.dll", WTSQuerySessionInformationW);
WINSIM_EXPORT("wtsapi32.dll", WTSFreeMemory);
WINSIM_EXPORT("kernel32.dll", WTSGetActiveConsoleSessionId);
