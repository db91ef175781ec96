#include "RX_WindowStation.h"

#include "KvComn_DebugLog.h"
#include "KvComn_SecurityAttributes.h"
#include "KvComn_TerminalService.h"

namespace RX::WindowStation
{
namespace
{
using KvCommon::TraceLevel::Detail;
using KvCommon::TraceLevel::Fact;
using KvCommon::TraceLevel::Failure;
using KvCommon::TraceLevel::Fine;

void SetError(DWORD* error, DWORD value)
{
    if (error)
        *error = value;
}

bool IsHandle(HANDLE handle)
{
    return handle && handle != INVALID_HANDLE_VALUE;
}
} // namespace

bool IsImpersonating(bool& impersonating, DWORD* error)
{
    KVTRACE(Fine, u"[Enter] RX::WindowStation::IsImpersonating()...");
    impersonating = false;
    SetError(error, ERROR_SUCCESS);
    HANDLE token = nullptr;
    if (::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token))
    {
        KVTRACE(Fact, u"*** IsImpersonating() - succeeded to open thread token. should be impersonating.");
        ::CloseHandle(token);
        impersonating = true;
    }
    else
    {
        DWORD failure = ::GetLastError();
        if (failure != ERROR_NO_TOKEN)
        {
            KVTRACE(Failure, u"*** IsImpersonating() - failed to open thread token due to unknown reason. [0x%08x]",
                    failure);
            SetError(error, failure);
            return false;
        }
        KVTRACE(Detail, u"*** IsImpersonating() - failed to open thread token due to ERROR_NO_TOKEN. shouldn't be "
                        u"impersonating.");
    }
    KVTRACE(Fine, u"[Leave] RX::WindowStation::IsImpersonating()...");
    return true;
}

bool StartImpersonateSpecifiedUserByPID(DWORD processId, HANDLE& token, LPVOID* environment, DWORD* error)
{
    KVTRACE(Fine, u"[Enter] RX::WindowStation::StartImpersonateSpecifiedUserByPID()...");
    DWORD failure = ERROR_SUCCESS;
    if (!KvCommon::AccessControl::QueryProcessToken(token, processId, TOKEN_QUERY | TOKEN_DUPLICATE, &failure))
    {
        KVTRACE(Failure,
                u"*** StartImpersonateSpecifiedUserByPID() - KvCommon::AccessControl::QueryProcessToken() failed. "
                u"[%u][0x%08x]",
                processId, failure);
        SetError(error, failure);
        return false;
    }
    if (!IsHandle(token))
    {
        KVTRACE(Failure, u"*** StartImpersonateSpecifiedUserByPID() - hTokenHandle was invalid. [%u]",
                processId);
        SetError(error, ERROR_INVALID_HANDLE);
        return false;
    }
    if (environment)
        *environment = nullptr;
    if (!KvCommon::TerminalService::StartImpersonateLoggedOnUser(environment, token, false, &failure))
    {
        KVTRACE(Failure,
                u"*** StartImpersonateSpecifiedUserByPID() - "
                u"KvCommon::TerminalService::StartImpersonateLoggedOnUser() failed. [0x%08x], _dwPid[%d]",
                failure, processId);
        ::CloseHandle(token);
        token = nullptr; // closed here: the caller must not close it again
        SetError(error, failure);
        return false;
    }
    SetError(error, ERROR_SUCCESS);
    KVTRACE(Fine, u"[Leave] RX::WindowStation::StartImpersonateSpecifiedUserByPID()...");
    return true;
}

bool EndImpersonateSpecifiedUser(LPVOID environment, DWORD* error)
{
    KVTRACE(Fine, u"[Enter] RX::WindowStation::EndImpersonateSpecifiedUser()...");
    DWORD failure = ERROR_SUCCESS;
    if (!KvCommon::TerminalService::EndImpersonateLoggedOnUser(environment, &failure))
    {
        KVTRACE(Failure,
                u"*** EndImpersonateSpecifiedUser() - KvCommon::TerminalService::EndImpersonateLoggedOnUser() failed. "
                u"[0x%08x]",
                failure);
        SetError(error, failure);
        return false;
    }
    SetError(error, ERROR_SUCCESS);
    KVTRACE(Fine, u"[Leave] RX::WindowStation::EndImpersonateSpecifiedUser()...");
    return true;
}
} // namespace RX::WindowStation

CScopedImpersonate::CScopedImpersonate(DWORD processId)
    : m_bImpersonating(false), m_hToken(INVALID_HANDLE_VALUE), m_dwError(ERROR_SUCCESS)
{
    bool impersonating = false;
    DWORD failure = ERROR_SUCCESS;
    if (!RX::WindowStation::IsImpersonating(impersonating, &failure))
    {
        KVTRACE(KvCommon::TraceLevel::Failure,
                u"*** CScopedImpersonate::CScopedImpersonate() - RX::WindowStation::IsImpersonating() failed. [0x%08x]",
                failure);
        impersonating = false;
    }
    if (impersonating)
    {
        KVTRACE(KvCommon::TraceLevel::Failure,
                u"*** CScopedImpersonate::CScopedImpersonate() - Already impersonating. Do nothing.");
        m_dwError = ERROR_BUSY;
        return;
    }
    if (RX::WindowStation::StartImpersonateSpecifiedUserByPID(processId, m_hToken, nullptr, &m_dwError))
    {
        m_bImpersonating = true;
        return;
    }
    KVTRACE(KvCommon::TraceLevel::Failure,
            u"*** CScopedImpersonate::CScopedImpersonate() - "
            u"RX::WindowStation::StartImpersonateSpecifiedUserByPID() failed. [0x%08x]",
            m_dwError);
}

CScopedImpersonate::~CScopedImpersonate()
{
    RevertToSelf();
    if (m_hToken && m_hToken != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hToken);
}

DWORD CScopedImpersonate::RevertToSelf()
{
    m_dwError = ERROR_SUCCESS;
    if (!m_bImpersonating)
        return m_dwError;
    if (!RX::WindowStation::EndImpersonateSpecifiedUser(nullptr, &m_dwError))
    {
        KVTRACE(KvCommon::TraceLevel::Failure,
                u"*** CScopedImpersonate::RevertToSelf() - RX::WindowStation::EndImpersonateSpecifiedUser() failed. "
                u"[0x%08x]",
                m_dwError);
        return m_dwError;
    }
    m_bImpersonating = false;
    return m_dwError;
}
