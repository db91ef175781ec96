#include "SecurityUtility.h"

#include "KvComn_DebugLog.h"

#include <atltokenprivileges.h>

#include <cstdlib>
#include <cstring>

namespace Level = KvCommon::TraceLevel;

namespace
{
constexpr DWORD kThreadTokenAccess = TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY | TOKEN_IMPERSONATE;

void SetError(DWORD* error, DWORD value)
{
    if (error)
        *error = value;
}

// A zeroed block of the size, freed with std::free.
TOKEN_PRIVILEGES* AllocatePrivileges(DWORD size)
{
    return static_cast<TOKEN_PRIVILEGES*>(std::calloc(1, size));
}
} // namespace

namespace RX::AccessControl
{
bool AdjustTokenPrivilege(HANDLE token, const std::vector<std::u16string>& names, bool enable,
                          TOKEN_PRIVILEGES** previous, DWORD* error)
{
    if (!token || token == INVALID_HANDLE_VALUE)
    {
        KVTRACE(Level::Failure, u"*** RX::AccessControl::AdjustTokenPrivilege() - _Token is invalid [%p]",
                token);
        SetError(error, ERROR_INVALID_PARAMETER);
        return false;
    }
    ATL::CTokenPrivileges privileges;
    const TOKEN_PRIVILEGES* wanted = nullptr;
    try
    {
        // A name the machine does not know is refused by the privilege list; the whole call
        // then fails rather than adjusting only the names it knows.
        bool known = true;
        for (const auto& name : names)
            known = privileges.Add(name.c_str(), enable) && known;
        if (known)
            wanted = privileges.GetPTOKEN_PRIVILEGES();
    }
    catch (...)
    {
        KVTRACE(Level::Failure,
                u"*** RX::AccessControl::AdjustTokenPrivilege() - CTokenPrivileges::GetPTOKEN_PRIVILEGES() "
                u"throw exception [%p]",
                token);
    }
    if (!wanted)
    {
        // "pTokenPriviledge" is the line's text as it stands.
        KVTRACE(Level::Failure,
                u"*** RX::AccessControl::AdjustTokenPrivilege() - pTokenPriviledge is invalid [%p]", token);
        SetError(error, ERROR_INVALID_PARAMETER);
        return false;
    }
    auto* newState = const_cast<TOKEN_PRIVILEGES*>(wanted);

    // First ask with an empty previous-state buffer: the call either changes nothing and
    // reports the size it needs, or succeeds outright.
    TOKEN_PRIVILEGES empty;
    std::memset(&empty, 0, sizeof empty);
    DWORD needed = 0;
    ::SetLastError(ERROR_SUCCESS);
    const bool firstChanged = ::AdjustTokenPrivileges(token, FALSE, newState, 0, &empty, &needed);
    if (firstChanged)
    {
        const DWORD lastError = ::GetLastError();
        if (lastError != ERROR_SUCCESS)
        {
            SetError(error, lastError);
            KVTRACE(Level::Failure,
                    u"*** RX::AccessControl::AdjustTokenPrivilege() - Unexpected failure. [0x%08x]",
                    lastError);
            return false;
        }
        needed = sizeof empty;
    }
    else if (needed == 0)
    {
        SetError(error, ERROR_INVALID_STATE);
        KVTRACE(Level::Failure,
                u"*** RX::AccessControl::AdjustTokenPrivilege() - NecessaryBufferSize is invalid. [0x%08x]",
                ERROR_INVALID_STATE);
        return false;
    }

    TOKEN_PRIVILEGES* block = AllocatePrivileges(needed);
    if (!block)
    {
        KVTRACE(Level::Failure,
                u"*** RX::AccessControl::AdjustTokenPrivilege() - pBufferSize is invalid. [%u]", needed);
        SetError(error, ERROR_OUTOFMEMORY);
        return false;
    }
    if (firstChanged)
    {
        std::memcpy(block, &empty, sizeof empty);
    }
    else
    {
        ::SetLastError(ERROR_SUCCESS);
        const bool changed = ::AdjustTokenPrivileges(token, FALSE, newState, needed, block, &needed);
        const DWORD lastError = ::GetLastError();
        if (!changed || lastError != ERROR_SUCCESS)
        {
            // A privilege the token does not hold (1300) is a failure too: undo what the call
            // did change, so that a failure leaves the token as it was.
            if (changed)
                ::AdjustTokenPrivileges(token, FALSE, block, 0, nullptr, nullptr);
            SetError(error, lastError);
            std::free(block);
            KVTRACE(
                Level::Failure,
                u"*** RX::AccessControl::AdjustTokenPrivilege() - AdjustTokenPrivileges() failed. [0x%08x]",
                lastError);
            return false;
        }
    }
    if (previous)
        *previous = block;
    else
        std::free(block);
    SetError(error, ERROR_SUCCESS);
    return true;
}

void ReleaseTokenPrivilege(TOKEN_PRIVILEGES* previous)
{
    std::free(previous);
}
} // namespace RX::AccessControl

CScopedEnablePrivileges::CScopedEnablePrivileges(const std::u16string& privilege)
    : m_PrivilegeNames{privilege}
{
    EnablePriviledges();
}

bool CScopedEnablePrivileges::OpenThreadToken(DWORD& error)
{
    HANDLE token = nullptr;
    if (::OpenThreadToken(::GetCurrentThread(), kThreadTokenAccess, TRUE, &token))
    {
        m_ThreadTokenHandle = token;
        return true;
    }
    error = ::GetLastError();
    return false;
}

// "Priviledges" is the name as it stands, in the method and in its log lines: keep it.
void CScopedEnablePrivileges::EnablePriviledges()
{
    if (m_PrivilegeNames.empty() || m_PrivilegeNames.front().empty())
    {
        m_dwError = ERROR_INVALID_PARAMETER;
        KVTRACE(Level::Failure,
                u"*** CScopedEnablePrivileges::EnablePriviledges() - no privilege name. [0x%08x]", m_dwError);
        return;
    }
    DWORD error = 0;
    if (OpenThreadToken(error))
    {
        KVTRACE(Level::Fact,
                u"*** CScopedEnablePrivileges::EnablePriviledges() - Thread already impersonated.");
        m_bAlreadyImpersonated = true;
    }
    else if (error != ERROR_NO_TOKEN)
    {
        m_dwError = error;
        KVTRACE(
            Level::Failure,
            u"*** CScopedEnablePrivileges::EnablePriviledges() - OpenThreadToken() failed due to unexpected "
            u"reason. [0x%08x]",
            error);
        return;
    }
    else
    {
        if (!::ImpersonateSelf(SecurityImpersonation))
        {
            m_dwError = ::GetLastError();
            KVTRACE(Level::Failure,
                    u"*** CScopedEnablePrivileges::EnablePriviledges() - ImpersonateSelf() failed. [0x%08x]",
                    m_dwError);
            return;
        }
        m_bImpersonatingSelf = true;
        if (!OpenThreadToken(error))
        {
            m_dwError = error;
            KVTRACE(Level::Failure,
                    u"*** CScopedEnablePrivileges::EnablePriviledges() - OpenThreadToken() failed. [0x%08x]",
                    error);
            return;
        }
    }
    if (!RX::AccessControl::AdjustTokenPrivilege(m_ThreadTokenHandle, m_PrivilegeNames, true,
                                                 &m_pPreviousPrivileges, &m_dwError))
    {
        KVTRACE(Level::Failure,
                u"*** CScopedEnablePrivileges::EnablePriviledges() - AdjustTokenPrivilege() failed. [0x%08x]",
                m_dwError);
        ::CloseHandle(m_ThreadTokenHandle);
        m_ThreadTokenHandle = INVALID_HANDLE_VALUE;
    }
}

CScopedEnablePrivileges::~CScopedEnablePrivileges()
{
    if (m_bAlreadyImpersonated && m_pPreviousPrivileges && m_ThreadTokenHandle != INVALID_HANDLE_VALUE &&
        !::AdjustTokenPrivileges(m_ThreadTokenHandle, FALSE, m_pPreviousPrivileges, 0, nullptr, nullptr))
    {
        m_dwError = ::GetLastError();
        KVTRACE(Level::Failure,
                u"*** CScopedEnablePrivileges::~CScopedEnablePrivileges() - AdjustTokenPrivileges() failed. "
                u"[0x%08x]",
                m_dwError);
    }
    if (m_bImpersonatingSelf && !::RevertToSelf())
    {
        m_dwError = ::GetLastError();
        KVTRACE(Level::Failure,
                u"*** CScopedEnablePrivileges::~CScopedEnablePrivileges() - RevertToSelf() failed. [0x%08x]",
                m_dwError);
    }
    if (m_ThreadTokenHandle != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_ThreadTokenHandle);
    RX::AccessControl::ReleaseTokenPrivilege(m_pPreviousPrivileges);
}
