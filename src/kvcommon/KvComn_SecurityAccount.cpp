#include "KvComn_SecurityAccount.h"

#include "KvComn_Exception.h"
#include "KvComn_Library.h"
#include "KvComn_Platform.h"

#include <lm.h>

#include <cstring>
#include <new>

namespace KvCommon::AccessControl
{
namespace
{
constexpr DWORD kWindows2000OrLater = 20;
constexpr DWORD kXpOrLater = 21;

enum class NetFunction
{
    UserGetInfo,
    GroupGetInfo,
    LocalGroupGetInfo,
};

using GetInfoFn = NET_API_STATUS(LPCWSTR, LPCWSTR, DWORD, LPBYTE*);
using BufferFreeFn = NET_API_STATUS(LPVOID);

[[noreturn]] void Raise(DWORD code, DWORD line)
{
    throw new Exception(code, KVCOMN_SOURCE_FILE, line);
}

void SetError(DWORD* error, DWORD value)
{
    if (error)
        *error = value;
}

// Runs a raising form for its not-raising twin: its result, or false with the exception's
// code (GetLastError for any other exception).
template <typename Call> bool NoRaise(DWORD* error, Call call)
{
    try
    {
        bool result = call();
        SetError(error, ERROR_SUCCESS);
        return result;
    }
    catch (KvCommon::Exception::Base* e)
    {
        SetError(error, e->GetCode());
        delete e;
    }
    catch (...)
    {
        SetError(error, ::GetLastError());
    }
    return false;
}

void RequireOs(bool needsXp, DWORD line)
{
    bool nt5 = Platform::CheckOsType(kWindows2000OrLater);
    if (Platform::HasOsError())
        Raise(Platform::GetLastOsError(), line);
    if (!nt5 || (needsXp && !Platform::CheckOsType(kXpOrLater)))
        Raise(ERROR_NOT_SUPPORTED, line);
}

// Loads "netapi32.dll" and resolves one function; the library is freed with the object.
template <typename Fn> Fn* Bind(Library::Base& netapi32, LPCSTR name)
{
    DWORD error = ERROR_SUCCESS;
    Fn* function = nullptr;
    if (!netapi32.Load(u"netapi32.dll", false, &error) || !netapi32.GetProcAddress(&function, name, &error))
        Raise(error, __LINE__);
    if (!function)
        Raise(ERROR_INVALID_HANDLE, __LINE__);
    return function;
}

// NetUserGetInfo, NetGroupGetInfo or NetLocalGroupGetInfo for a name on a server.
void NetGetInfo(NetFunction function, const std::u16string& server, const std::u16string& name, DWORD level,
                LPBYTE* buffer)
{
    if (!buffer || name.empty())
        Raise(ERROR_BAD_ARGUMENTS, __LINE__);
    bool user = function == NetFunction::UserGetInfo;
    bool levelOk = user ? (level <= 4 || level == 10 || level == 11 || level == 20 || level == 23) : level <= 3;
    if (!levelOk)
        Raise(ERROR_BAD_ARGUMENTS, __LINE__);
    *buffer = nullptr;
    RequireOs(user ? (level == 4 || level == 23) : level == 3, __LINE__);
    const char* names[] = {"NetUserGetInfo", "NetGroupGetInfo", "NetLocalGroupGetInfo"};
    Library::Base netapi32;
    GetInfoFn* call = Bind<GetInfoFn>(netapi32, names[static_cast<int>(function)]);
    NET_API_STATUS status = call(server.empty() ? nullptr : server.c_str(), name.c_str(), level, buffer);
    if (status != NERR_Success)
        Raise(status, __LINE__);
}

void NetApiBufferFree(LPVOID buffer)
{
    if (!buffer)
        Raise(ERROR_BAD_ARGUMENTS, __LINE__);
    RequireOs(false, __LINE__);
    Library::Base netapi32;
    BufferFreeFn* call = Bind<BufferFreeFn>(netapi32, "NetApiBufferFree");
    NET_API_STATUS status = call(buffer);
    if (status != NERR_Success)
        Raise(status, __LINE__);
}

// A result buffer of the network-management functions, freed on every path.
class NetBuffer
{
public:
    NetBuffer() = default;
    ~NetBuffer()
    {
        if (m_buffer)
        {
            try
            {
                NetApiBufferFree(m_buffer);
            }
            catch (KvCommon::Exception::Base* e)
            {
                delete e;
            }
        }
    }
    NetBuffer(const NetBuffer&) = delete;
    NetBuffer& operator=(const NetBuffer&) = delete;
    LPBYTE* Out() { return &m_buffer; }
    template <typename T> const T& As() const
    {
        if (!m_buffer)
            Raise(ERROR_INVALID_HANDLE, __LINE__);
        return *reinterpret_cast<const T*>(m_buffer);
    }
    // Frees the buffer now, raising what NetApiBufferFree raises.
    void Free()
    {
        LPBYTE buffer = m_buffer;
        m_buffer = nullptr;
        NetApiBufferFree(buffer);
    }

private:
    LPBYTE m_buffer = nullptr;
};

DWORD UserTypeOf(DWORD flags)
{
    switch (flags & UF_ACCOUNT_TYPE_MASK)
    {
    case UF_NORMAL_ACCOUNT:
        return 1;
    case UF_TEMP_DUPLICATE_ACCOUNT:
        return 2;
    case UF_WORKSTATION_TRUST_ACCOUNT:
        return 3;
    case UF_SERVER_TRUST_ACCOUNT:
        return 4;
    case UF_INTERDOMAIN_TRUST_ACCOUNT:
        return 5;
    default:
        Raise(ERROR_NOT_SUPPORTED, __LINE__);
    }
}

// The start of every lookup: refuses a held account and an empty name.
void BeginLookup(const AccountBase& account, const std::u16string& name)
{
    if (account.IsValid())
        Raise(ERROR_ALREADY_EXISTS, __LINE__);
    if (name.empty())
        Raise(ERROR_BAD_ARGUMENTS, __LINE__);
}

// A lookup that leaves the object reset when it fails, whatever the failure.
template <typename Steps> bool Guarded(AccountBase& account, Steps steps)
{
    try
    {
        steps();
        return true;
    }
    catch (...)
    {
        account.Reset();
        throw;
    }
}

// Looks up a group with one of the group functions.
void LookupGroup(AccountBase& account, NetFunction function, DWORD level, DWORD type, const std::u16string& name,
                 LPCWSTR server)
{
    BeginLookup(account, name);
    std::u16string serverText = server ? server : u"";
    NetBuffer buffer;
    NetGetInfo(function, serverText, name, level, buffer.Out());
    LPCWSTR found = buffer.As<LPCWSTR>(); // the first field of every level is the name
    account.SetServer(serverText);
    account.SetType(type);
    account.SetName(found ? found : u"");
    buffer.Free();
}
} // namespace

AccountBase::AccountBase() : m_dwType(0) {}

AccountBase::~AccountBase() = default;

bool AccountBase::QueryString(std::u16string& out, const DWORD& what, DWORD* error)
{
    return NoRaise(error, [&] { return QueryString(out, what); });
}

bool AccountBase::QueryDword(DWORD& out, const DWORD& what, DWORD* error)
{
    return NoRaise(error, [&] { return QueryDword(out, what); });
}

void AccountBase::Reset()
{
    m_strName.clear();
    m_strServer.clear();
    m_dwType = 0;
}

bool AccountBase::IsValid(DWORD* error) const
{
    bool valid = !m_strName.empty() && m_dwType != 0;
    SetError(error, valid ? ERROR_SUCCESS : static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return valid;
}

bool UserAccount::Lookup(const std::u16string& name, LPCWSTR server)
{
    return Guarded(*this, [&] {
        BeginLookup(*this, name);
        std::u16string serverText = server ? server : u"";
        NetBuffer buffer;
        NetGetInfo(NetFunction::UserGetInfo, serverText, name, 1, buffer.Out());
        const USER_INFO_1& info = buffer.As<USER_INFO_1>();
        DWORD type = UserTypeOf(info.usri1_flags);
        m_strServer = serverText;
        m_dwType = type;
        m_strName = info.usri1_name ? info.usri1_name : u"";
        buffer.Free();
    });
}

bool UserAccount::Lookup(const std::u16string& name, LPCWSTR server, DWORD* error)
{
    return NoRaise(error, [&] { return Lookup(name, server); });
}

bool UserAccount::LookupByType(const std::u16string& name, const DWORD& type, LPCWSTR server)
{
    Lookup(name, server);
    if (m_dwType != type)
    {
        Reset();
        Raise(ERROR_FILE_NOT_FOUND, __LINE__);
    }
    return true;
}

bool UserAccount::LookupByType(const std::u16string& name, const DWORD& type, LPCWSTR server, DWORD* error)
{
    return NoRaise(error, [&] { return LookupByType(name, type, server); });
}

bool UserAccount::QueryString(std::u16string& out, const DWORD& what)
{
    out.clear();
    DWORD invalid = ERROR_SUCCESS;
    if (!IsValid(&invalid))
        Raise(invalid, __LINE__);
    if (what == 0)
        Raise(ERROR_BAD_ARGUMENTS, __LINE__);
    if (what != 1)
        Raise(ERROR_NOT_SUPPORTED, __LINE__);
    NetBuffer buffer;
    NetGetInfo(NetFunction::UserGetInfo, m_strServer, m_strName, 2, buffer.Out());
    const USER_INFO_2& info = buffer.As<USER_INFO_2>();
    out = info.usri2_full_name ? info.usri2_full_name : u"";
    buffer.Free();
    return true;
}

bool UserAccount::QueryDword(DWORD& out, const DWORD& what)
{
    out = 0;
    DWORD invalid = ERROR_SUCCESS;
    if (!IsValid(&invalid))
        Raise(invalid, __LINE__);
    if (what == 0)
        Raise(ERROR_BAD_ARGUMENTS, __LINE__);
    if (what != 1 && what != 2)
        Raise(ERROR_NOT_SUPPORTED, __LINE__);
    NetBuffer buffer;
    NetGetInfo(NetFunction::UserGetInfo, m_strServer, m_strName, 1, buffer.Out());
    const USER_INFO_1& info = buffer.As<USER_INFO_1>();
    out = what == 1 ? info.usri1_priv : (info.usri1_flags & UF_SETTABLE_BITS);
    buffer.Free();
    return true;
}

bool GroupAccount::Lookup(const std::u16string& name, LPCWSTR server)
{
    return Guarded(*this, [&] { LookupGroup(*this, NetFunction::LocalGroupGetInfo, 1, 1, name, server); });
}

bool GroupAccount::Lookup(const std::u16string& name, LPCWSTR server, DWORD* error)
{
    return NoRaise(error, [&] { return Lookup(name, server); });
}

bool GroupAccount::LookupByType(const std::u16string& name, const DWORD& type, LPCWSTR server)
{
    if (type == 1)
        return Lookup(name, server);
    return Guarded(*this, [&] {
        if (type != 2)
            Raise(ERROR_NOT_SUPPORTED, __LINE__);
        LookupGroup(*this, NetFunction::GroupGetInfo, 0, 2, name, server);
    });
}

bool GroupAccount::LookupByType(const std::u16string& name, const DWORD& type, LPCWSTR server, DWORD* error)
{
    return NoRaise(error, [&] { return LookupByType(name, type, server); });
}

bool GroupAccount::QueryString(std::u16string& out, const DWORD& what)
{
    out.clear();
    Raise(what == 0 ? ERROR_BAD_ARGUMENTS : ERROR_NOT_SUPPORTED, __LINE__);
}

bool GroupAccount::QueryDword(DWORD& out, const DWORD& what)
{
    out = 0;
    Raise(what == 0 ? ERROR_BAD_ARGUMENTS : ERROR_NOT_SUPPORTED, __LINE__);
}

AccountId::AccountId() : m_pSid(nullptr), m_cbSid(0), m_dwSidUse(0) {}

AccountId::~AccountId()
{
    Release();
}

void AccountId::Release()
{
    delete[] m_pSid;
    m_pSid = nullptr;
    m_cbSid = 0;
}

void AccountId::Reset()
{
    Release();
    m_strAccountName.clear();
    m_strDomainName.clear();
    m_strSidText.clear();
    m_dwSidUse = 0;
}

bool AccountId::IsValid(DWORD* error) const
{
    bool valid = m_pSid && m_cbSid && m_dwSidUse;
    SetError(error, valid ? ERROR_SUCCESS : static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return valid;
}

void AccountId::SetSid(const void* sid, const size_t& length)
{
    try
    {
        if (IsValid())
            Raise(ERROR_ALREADY_EXISTS, __LINE__);
        if (!sid || length == 0)
            Raise(ERROR_BAD_ARGUMENTS, __LINE__);
        Release(); // an identifier set before, without a use
        BYTE* copy = new (std::nothrow) BYTE[length];
        if (!copy)
            Raise(ERROR_INVALID_HANDLE, __LINE__);
        std::memset(copy, 0, length);
        std::memcpy(copy, sid, length);
        m_pSid = copy;
        m_cbSid = length;
    }
    catch (...)
    {
        Reset();
        throw;
    }
}

void AccountId::FreeSid()
{
    DWORD invalid = ERROR_SUCCESS;
    if (!IsValid(&invalid))
        Raise(invalid, __LINE__);
    Reset();
}

bool AccountId::Assign(const AccountId& other)
{
    try
    {
        if (IsValid())
            Raise(ERROR_ALREADY_EXISTS, __LINE__);
        if (!other.IsValid())
            return true;
        m_strDomainName = other.m_strDomainName;
        m_strAccountName = other.m_strAccountName;
        m_dwSidUse = 0; // set last: SetSid refuses a valid object
        SetSid(other.m_pSid, other.m_cbSid);
        m_dwSidUse = other.m_dwSidUse;
        return true;
    }
    catch (...)
    {
        Reset();
        throw;
    }
}

bool AccountId::IsEqual(const AccountId& other) const
{
    return m_strDomainName == other.m_strDomainName && m_strAccountName == other.m_strAccountName &&
           m_dwSidUse == other.m_dwSidUse && m_cbSid == other.m_cbSid &&
           (m_cbSid == 0 || (m_pSid && other.m_pSid && std::memcmp(m_pSid, other.m_pSid, m_cbSid) == 0));
}
} // namespace KvCommon::AccessControl
