// Terminal-service sessions and the impersonation of a user token. The functions of
// "wtsapi32.dll" and "userenv.dll" are bound at run time for each call, so that the program
// starts on systems without them. Every function returns bool and writes 0 or the Windows
// error to its last argument when that is not null.
#pragma once

#include <windows.h>

#include <vector>

namespace KvCommon::TerminalService
{
struct SessionEntry
{
    DWORD dwSessionId;
    DWORD dwConnectState; // WTS_CONNECTSTATE_CLASS: 0 active, 4 disconnected, ...
};

// Impersonates the token on the calling thread and, when environment is given, creates the
// user's environment block into it (a failure there ends the impersonation again).
bool StartImpersonateLoggedOnUser(LPVOID* environment, HANDLE token, bool inherit, DWORD* error = nullptr);
// Destroys the block (when given) and ends the impersonation, also when destroying failed.
bool EndImpersonateLoggedOnUser(LPVOID environment, DWORD* error = nullptr);

// The functions of "userenv.dll" with these names; 6 for a null out pointer or entry point.
bool CreateEnvironmentBlock(LPVOID* block, HANDLE token, bool inherit, DWORD* error = nullptr);
bool DestroyEnvironmentBlock(LPVOID block, DWORD* error = nullptr);

// The sessions of the local server in the enumeration's order; session 0 is left out on
// Vista or later unless asked for. When the enumeration itself fails, the list holds the
// console session alone (1 on Vista or later, else 0, active) and the call succeeds with the
// enumeration's error.
bool GetSessions(std::vector<SessionEntry>& sessions, bool includeSession0, DWORD* error = nullptr);
bool GetSessionIds(std::vector<DWORD>& sessionIds, bool includeSession0, DWORD* error = nullptr);
// The connect state of one session (13 when the answer is not 4 bytes long).
bool QuerySessionConnectState(DWORD& connectState, const DWORD& sessionId, DWORD* error = nullptr);
} // namespace KvCommon::TerminalService
