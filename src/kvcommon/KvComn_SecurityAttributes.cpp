#include "KvComn_SecurityAttributes.h"

#include "KvComn_Exception.h"
#include "KvComn_Library.h"
#include "KvComn_Platform.h"

#include <new>

namespace KvCommon::AccessControl
{
namespace
{
void SetError(DWORD* error, DWORD value)
{
    if (error)
        *error = value;
}

// The access masks of each supported type, one per trustee in the order of kTrustees.
struct TypeMasks
{
    DWORD type;
    DWORD masks[7];
};

constexpr TypeMasks kMasks[] = {
    {ObjectType::File, {0x0013013F, 0x0012002F, 0x0013013F, 0x00120029, 0x00120029, 0x00120029, 0x001F01FF}},
    {ObjectType::Directory, {0x001100C7, 0x00100087, 0x001100C7, 0x00100081, 0x00100081, 0x00100081, 0x001F01FF}},
    {ObjectType::Service, {0x000101F7, 0x0000018D, 0x000001F5, 0x00000185, 0x00000185, 0x00000185, 0x000F01FF}},
    {ObjectType::RegistryKey, {0x0001003F, 0x0000003F, 0x0001003F, 0x00020009, 0x00020009, 0x00020009, 0x000F003F}},
    {ObjectType::Process, {0x00101FFB, 0x00101E92, 0x00101FFB, 0x00101410, 0x00101410, 0x00101410, 0x001F1FFF}},
    {ObjectType::Thread, {0x001000FB, 0x0010006A, 0x001000FB, 0x00100048, 0x00100048, 0x00100048, 0x001F03FB}},
    {ObjectType::EventSingle, {0x00100002, 0x00100002, 0x00100002, 0x00100002, 0x00100002, 0x00100002, 0x00100002}},
    {ObjectType::EventMultiple, {0x001F0003, 0x001F0003, 0x001F0003, 0x001F0003, 0x001F0003, 0x001F0003, 0x001F0003}},
    {ObjectType::MutexSingle, {0x00100001, 0x00100001, 0x00100001, 0x00100001, 0x00100001, 0x00100001, 0x00100001}},
    {ObjectType::MutexMultiple, {0x001F0001, 0x001F0001, 0x001F0001, 0x001F0001, 0x001F0001, 0x001F0001, 0x001F0001}},
};

// The trustees of the DACL, in the order their entries are added.
ATL::CSid Trustee(int index)
{
    switch (index)
    {
    case 0:
        return ATL::Sids::Admins();
    case 1:
        return ATL::Sids::PowerUsers();
    case 2:
        return ATL::Sids::System();
    case 3:
        return ATL::Sids::AuthenticatedUser();
    case 4:
        return ATL::Sids::Users();
    case 5:
        return ATL::Sids::Interactive();
    default:
        return ATL::Sids::CreatorOwner();
    }
}

const DWORD* MasksOf(DWORD type)
{
    for (const auto& m : kMasks)
        if (m.type == type)
            return m.masks;
    return nullptr;
}
constexpr DWORD kWindows2000OrLater = 20;
constexpr DWORD kMaxSidSize = 68;
constexpr DWORD kNone = 0xFFFFFFFF;

// The well-known SID types 0 to 37 except 21 (the logon session, which has no fixed SID).
struct KnownSid
{
    DWORD type;
    BYTE authority;
    DWORD sub0;
    DWORD sub1;
};

constexpr KnownSid kKnownSids[] = {
    {0, 0, 0, kNone},    {1, 1, 0, kNone},     {2, 2, 0, kNone},     {3, 3, 0, kNone},     {4, 3, 1, kNone},
    {5, 3, 2, kNone},    {6, 3, 3, kNone},     {7, 5, kNone, kNone}, {8, 5, 1, kNone},     {9, 5, 2, kNone},
    {10, 5, 3, kNone},   {11, 5, 4, kNone},    {12, 5, 6, kNone},    {13, 5, 7, kNone},    {14, 5, 8, kNone},
    {15, 5, 9, kNone},   {16, 5, 10, kNone},   {17, 5, 11, kNone},   {18, 5, 12, kNone},   {19, 5, 13, kNone},
    {20, 5, 14, kNone},  {22, 5, 18, kNone},   {23, 5, 19, kNone},   {24, 5, 20, kNone},   {25, 5, 32, kNone},
    {26, 5, 32, 544},    {27, 5, 32, 545},     {28, 5, 32, 546},     {29, 5, 32, 547},     {30, 5, 32, 548},
    {31, 5, 32, 549},    {32, 5, 32, 550},     {33, 5, 32, 551},     {34, 5, 32, 552},     {35, 5, 32, 554},
    {36, 5, 32, 555},    {37, 5, 32, 556},
};

using CreateWellKnownSidFn = BOOL(WELL_KNOWN_SID_TYPE, PSID, PSID, DWORD*);
using CheckTokenMembershipFn = BOOL(HANDLE, PSID, PBOOL);

// With CreateWellKnownSid: the SID in a block of the largest SID's size.
bool TestCreated(CreateWellKnownSidFn* create, CheckTokenMembershipFn* check, DWORD type, BOOL& member,
                 DWORD* error)
{
    BYTE* sid = new (std::nothrow) BYTE[kMaxSidSize];
    if (!sid)
    {
        SetError(error, ERROR_INVALID_HANDLE);
        return false;
    }
    DWORD size = kMaxSidSize;
    bool ok = create(static_cast<WELL_KNOWN_SID_TYPE>(type), nullptr, sid, &size) && check(nullptr, sid, &member);
    if (!ok)
        SetError(error, ::GetLastError());
    delete[] sid;
    return ok;
}

// Without it: the SID from the table.
bool TestFromTable(CheckTokenMembershipFn* check, DWORD type, BOOL& member, DWORD* error)
{
    const KnownSid* known = nullptr;
    for (const auto& k : kKnownSids)
        if (k.type == type)
            known = &k;
    if (!known)
    {
        SetError(error, ERROR_INVALID_PARAMETER);
        return false;
    }
    SID_IDENTIFIER_AUTHORITY authority = {{0, 0, 0, 0, 0, known->authority}};
    BYTE count = known->sub0 == kNone ? 0 : known->sub1 == kNone ? 1 : 2;
    PSID sid = nullptr;
    if (!::AllocateAndInitializeSid(&authority, count, count > 0 ? known->sub0 : 0, count > 1 ? known->sub1 : 0, 0,
                                    0, 0, 0, 0, 0, &sid))
    {
        SetError(error, ::GetLastError());
        return false;
    }
    bool ok = check(nullptr, sid, &member) != FALSE;
    if (!ok)
        SetError(error, ::GetLastError());
    ::FreeSid(sid);
    return ok;
}
} // namespace

SecurityAttributes::SecurityAttributes(const DWORD& type, const bool& inheritable)
    : m_dwType(type), m_bInheritable(inheritable)
{
    try
    {
        const DWORD* masks = MasksOf(m_dwType);
        if (!masks)
            throw new Exception(ERROR_NOT_SUPPORTED, KVCOMN_SOURCE_FILE, __LINE__);
        try
        {
            ATL::CDacl dacl;
            for (int i = 0; i < 7; ++i)
                if (!dacl.AddAllowedAce(Trustee(i), masks[i], 0))
                    ATL::AtlThrow(E_FAIL);
            ATL::CSecurityDesc descriptor;
            descriptor.SetDacl(dacl, false);
            descriptor.MakeSelfRelative();
            Set(descriptor, m_bInheritable);
        }
        catch (const ATL::CAtlException& e)
        {
            throw new Exception(0, static_cast<HRESULT>(e), KVCOMN_SOURCE_FILE, __LINE__);
        }
    }
    catch (KvCommon::Exception::Base* e)
    {
        delete e;
        Clear();
    }
    catch (...)
    {
        Clear();
    }
}

void SecurityAttributes::Clear()
{
    nLength = 0;
    lpSecurityDescriptor = nullptr;
    bInheritHandle = FALSE;
}

SecurityAttributes::~SecurityAttributes() = default;

bool QueryProcessToken(HANDLE& token, DWORD processId, DWORD desiredAccess, DWORD* error)
{
    token = nullptr;
    if (processId == 0)
    {
        SetError(error, ERROR_BAD_ARGUMENTS);
        return false;
    }
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION, TRUE, processId);
    if (!process)
    {
        DWORD first = ::GetLastError();
        if (first != ERROR_ACCESS_DENIED)
        {
            SetError(error, first);
            return false;
        }
        process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, TRUE, processId);
        if (!process)
        {
            SetError(error, ERROR_ACCESS_DENIED);
            return false;
        }
    }
    BOOL opened = ::OpenProcessToken(process, desiredAccess, &token);
    DWORD result = opened ? ERROR_SUCCESS : ::GetLastError();
    ::CloseHandle(process);
    if (!opened)
        token = nullptr;
    SetError(error, result);
    return opened != FALSE;
}
bool CheckTokenMembership(bool& isMember, DWORD wellKnownSidType, DWORD* error)
{
    isMember = false;
    if (!Platform::RequireOsType(kWindows2000OrLater, error))
        return false;
    Library::Base advapi32;
    CreateWellKnownSidFn* create = nullptr;
    CheckTokenMembershipFn* check = nullptr;
    DWORD createError = ERROR_SUCCESS;
    if (!advapi32.Load(u"advapi32.dll", false, error))
        return false;
    bool haveCreate = advapi32.GetProcAddress(&create, "CreateWellKnownSid", &createError);
    if (!advapi32.GetProcAddress(&check, "CheckTokenMembership", error))
        return false;
    if (!haveCreate && createError != ERROR_PROC_NOT_FOUND)
    {
        SetError(error, createError);
        return false;
    }
    BOOL member = FALSE;
    bool tested = haveCreate ? TestCreated(create, check, wellKnownSidType, member, error)
                             : TestFromTable(check, wellKnownSidType, member, error);
    if (!tested)
        return false;
    isMember = member == TRUE;
    SetError(error, ERROR_SUCCESS);
    return true;
}
} // namespace KvCommon::AccessControl
