// Opening, reading and duplicating tokens: OpenProcessToken, OpenThreadToken,
// GetTokenInformation, DuplicateToken(Ex), SetThreadToken.
#include <securitybaseapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "core/handles.h"
#include "security/token_handle.h"

#include <cstring>

namespace winsim::security
{
namespace
{
ACCESS_MASK MapTokenRights(ACCESS_MASK desired)
{
    ACCESS_MASK mapped = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
    if (desired & GENERIC_READ)
        mapped |= TOKEN_READ;
    if (desired & GENERIC_WRITE)
        mapped |= TOKEN_WRITE;
    if (desired & GENERIC_EXECUTE)
        mapped |= TOKEN_EXECUTE;
    if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED))
        mapped |= TOKEN_ALL_ACCESS;
    return mapped;
}

// Lays out variable-size token information: a fixed head followed by the SIDs it points at.
class InfoWriter
{
public:
    InfoWriter() = default;
    explicit InfoWriter(size_t head) : m_bytes(head) {}
    size_t AddSid(const SidBytes& sid)
    {
        size_t at = m_bytes.size();
        m_bytes.insert(m_bytes.end(), sid.begin(), sid.end());
        return at;
    }
    size_t AddBytes(const std::vector<BYTE>& data)
    {
        size_t at = m_bytes.size();
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return at;
    }
    template <class T> void Put(size_t at, const T& value) { std::memcpy(&m_bytes[at], &value, sizeof value); }
    size_t Size() const { return m_bytes.size(); }
    // Copies out, turning stored offsets into addresses in the caller's buffer.
    void CopyTo(BYTE* out, const std::vector<size_t>& pointerFields) const
    {
        std::memcpy(out, m_bytes.data(), m_bytes.size());
        for (size_t field : pointerFields)
        {
            size_t offset;
            std::memcpy(&offset, out + field, sizeof offset);
            BYTE* address = out + offset;
            std::memcpy(out + field, &address, sizeof address);
        }
    }

private:
    std::vector<BYTE> m_bytes;
};

// Fills `writer` with one information class; pointer fields hold offsets until CopyTo.
bool Describe(const Token& token, TOKEN_INFORMATION_CLASS what, InfoWriter& writer, std::vector<size_t>& pointers)
{
    switch (what)
    {
    case TokenUser:
    case TokenOwner:
    case TokenPrimaryGroup: {
        writer = InfoWriter(what == TokenUser ? sizeof(TOKEN_USER) : sizeof(PSID));
        const SidBytes& sid = what == TokenUser ? token.user : what == TokenOwner ? token.owner : token.primaryGroup;
        writer.Put(0, writer.AddSid(sid));
        pointers.push_back(0);
        return true;
    }
    case TokenGroups: {
        size_t head = offsetof(TOKEN_GROUPS, Groups) + sizeof(SID_AND_ATTRIBUTES) * token.groups.size();
        writer = InfoWriter(std::max(head, sizeof(TOKEN_GROUPS)));
        writer.Put(0, static_cast<DWORD>(token.groups.size()));
        for (size_t i = 0; i < token.groups.size(); ++i)
        {
            size_t entry = offsetof(TOKEN_GROUPS, Groups) + sizeof(SID_AND_ATTRIBUTES) * i;
            writer.Put(entry, writer.AddSid(token.groups[i].sid));
            writer.Put(entry + offsetof(SID_AND_ATTRIBUTES, Attributes), token.groups[i].attributes);
            pointers.push_back(entry);
        }
        return true;
    }
    case TokenPrivileges: {
        auto privileges = token.Privileges();
        size_t head = offsetof(TOKEN_PRIVILEGES, Privileges) + sizeof(LUID_AND_ATTRIBUTES) * privileges.size();
        writer = InfoWriter(std::max(head, sizeof(TOKEN_PRIVILEGES)));
        writer.Put(0, static_cast<DWORD>(privileges.size()));
        for (size_t i = 0; i < privileges.size(); ++i)
            writer.Put(offsetof(TOKEN_PRIVILEGES, Privileges) + sizeof(LUID_AND_ATTRIBUTES) * i,
                        LUID_AND_ATTRIBUTES{privileges[i].luid, privileges[i].attributes});
        return true;
    }
    case TokenDefaultDacl: {
        writer = InfoWriter(sizeof(TOKEN_DEFAULT_DACL));
        writer.Put(0, writer.AddBytes(token.defaultDacl));
        pointers.push_back(0);
        return true;
    }
    case TokenType:
        writer = InfoWriter(sizeof(TOKEN_TYPE));
        writer.Put(0, token.type);
        return true;
    case TokenImpersonationLevel:
        if (token.type != TokenImpersonation)
            return false;
        writer = InfoWriter(sizeof(SECURITY_IMPERSONATION_LEVEL));
        writer.Put(0, token.level);
        return true;
    case TokenSessionId:
        writer = InfoWriter(sizeof(DWORD));
        writer.Put(0, token.sessionId);
        return true;
    case TokenElevation:
        writer = InfoWriter(sizeof(TOKEN_ELEVATION));
        writer.Put(0, TOKEN_ELEVATION{token.elevated ? 1u : 0u});
        return true;
    default:
        return false;
    }
}
} // namespace

std::shared_ptr<Token> TokenOf(HANDLE handle, ACCESS_MASK rights)
{
    ACCESS_MASK granted = 0;
    auto token = handles::LookupAs<Token>(handle, &granted);
    if (!token)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if ((granted & rights) != rights)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return token;
}

HANDLE NewTokenHandle(std::shared_ptr<Token> token, ACCESS_MASK access)
{
    return handles::Insert(std::move(token), MapTokenRights(access));
}
} // namespace winsim::security

using namespace winsim::security;
using winsim::Fail;
using winsim::Succeed;

BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle)
{
    if (!TokenHandle)
        return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<Token> token;
    if (ProcessHandle == winsim::handles::CurrentProcessPseudo())
    {
        token = ProcessToken();
    }
    else
    {
        const auto& directory = GetProcessDirectory();
        if (!directory.byHandle)
            return Fail(ERROR_INVALID_HANDLE);
        ProcessIdentity who;
        if (DWORD rc = directory.byHandle(ProcessHandle, who))
            return Fail(rc);
        token = BuildToken(who.userName, who.sessionId);
    }
    *TokenHandle = NewTokenHandle(token, DesiredAccess);
    return Succeed();
}

BOOL OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, PHANDLE TokenHandle)
{
    if (!TokenHandle)
        return Fail(ERROR_INVALID_PARAMETER);
    *TokenHandle = nullptr;
    if (ThreadHandle != winsim::handles::CurrentThreadPseudo())
        return Fail(ERROR_INVALID_HANDLE);
    auto token = ThreadToken();
    if (!token)
        return Fail(ERROR_NO_TOKEN);
    if (token->level < SecurityImpersonation && !OpenAsSelf)
        return Fail(ERROR_BAD_IMPERSONATION_LEVEL);
    *TokenHandle = NewTokenHandle(token, DesiredAccess);
    return Succeed();
}

BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                         LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength)
{
    auto token = TokenOf(TokenHandle, TOKEN_QUERY);
    if (!token)
        return FALSE;
    if (!ReturnLength)
        return Fail(ERROR_NOACCESS);
    InfoWriter writer;
    std::vector<size_t> pointers;
    if (!Describe(*token, TokenInformationClass, writer, pointers))
        return Fail(ERROR_INVALID_PARAMETER);
    *ReturnLength = static_cast<DWORD>(writer.Size());
    if (!TokenInformation || TokenInformationLength < writer.Size())
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    writer.CopyTo(static_cast<BYTE*>(TokenInformation), pointers);
    return Succeed();
}

BOOL DuplicateTokenEx(HANDLE hExistingToken, DWORD dwDesiredAccess, LPSECURITY_ATTRIBUTES lpTokenAttributes,
                      SECURITY_IMPERSONATION_LEVEL ImpersonationLevel, TOKEN_TYPE TokenType, PHANDLE phNewToken)
{
    if (!phNewToken || ImpersonationLevel < SecurityAnonymous || ImpersonationLevel > SecurityDelegation ||
        (TokenType != TokenPrimary && TokenType != TokenImpersonation))
        return Fail(ERROR_INVALID_PARAMETER);
    auto token = TokenOf(hExistingToken, TOKEN_DUPLICATE);
    if (!token)
        return FALSE;
    if (token->type == TokenImpersonation && ImpersonationLevel > token->level)
        return Fail(ERROR_BAD_IMPERSONATION_LEVEL);
    ACCESS_MASK granted = 0;
    winsim::handles::Lookup(hExistingToken, &granted);
    *phNewToken = NewTokenHandle(token->Duplicate(TokenType, ImpersonationLevel),
                                 dwDesiredAccess ? dwDesiredAccess : granted);
    return Succeed();
}

BOOL DuplicateToken(HANDLE ExistingTokenHandle, SECURITY_IMPERSONATION_LEVEL ImpersonationLevel,
                    PHANDLE DuplicateTokenHandle)
{
    return DuplicateTokenEx(ExistingTokenHandle, TOKEN_IMPERSONATE | TOKEN_QUERY, nullptr, ImpersonationLevel,
                            TokenImpersonation, DuplicateTokenHandle);
}

BOOL SetThreadToken(PHANDLE Thread, HANDLE Token)
{
    if (Thread && *Thread != winsim::handles::CurrentThreadPseudo())
        return Fail(ERROR_INVALID_HANDLE);
    if (!Token)
    {
        SetImpersonation(nullptr);
        return Succeed();
    }
    auto token = TokenOf(Token, TOKEN_IMPERSONATE);
    if (!token)
        return FALSE;
    if (token->type != TokenImpersonation)
        return Fail(ERROR_BAD_TOKEN_TYPE);
    SetImpersonation(token);
    return Succeed();
}

WINSIM_EXPORT("advapi32.dll", OpenProcessToken);
WINSIM_EXPORT("advapi32.dll", OpenThreadToken);
WINSIM_EXPORT("advapi32.dll", GetTokenInformation);
WINSIM_EXPORT("advapi32.dll", DuplicateTokenEx);
WINSIM_EXPORT("advapi32.dll", DuplicateToken);
WINSIM_EXPORT("advapi32.dll", SetThreadToken);
