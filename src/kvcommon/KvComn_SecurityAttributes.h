// The security attributes with which the system creates its kernel objects, registry keys
// and child processes, and two token helpers.
//
//     KvCommon::AccessControl::SecurityAttributes sa(type, inheritable);
//     ::CreateMutexW(&sa, FALSE, name); // the attributes pass as SECURITY_ATTRIBUTES*
#pragma once

#include <windows.h>
#include <atlsecurity.h>

namespace KvCommon::AccessControl
{
// Object type codes of the attributes.
namespace ObjectType
{
inline constexpr DWORD File = 0;
inline constexpr DWORD Directory = 1;
inline constexpr DWORD Service = 2;
inline constexpr DWORD RegistryKey = 4;
inline constexpr DWORD Process = 5;
inline constexpr DWORD Thread = 6;
inline constexpr DWORD EventSingle = 9;    // a second creation fails
inline constexpr DWORD EventMultiple = 10; // created or opened by several parties
inline constexpr DWORD MutexSingle = 11;
inline constexpr DWORD MutexMultiple = 12;
inline constexpr DWORD Default = 18; // no attributes of its own: the creating call's default
} // namespace ObjectType

// A self-relative descriptor whose DACL grants seven well-known groups the access masks of
// the object type. An unsupported type, or a descriptor that cannot be built, leaves the
// attributes empty (length 0, no descriptor, not inheritable): the creating call then
// applies the default security. Never throws.
class SecurityAttributes : public ATL::CSecurityAttributes
{
public:
    SecurityAttributes(const DWORD& type, const bool& inheritable);
    virtual ~SecurityAttributes();

    DWORD GetType() const { return m_dwType; }
    bool IsInheritable() const { return m_bInheritable; }

private:
    // Length 0, no descriptor, not inheritable.
    void Clear();

    DWORD m_dwType;
    bool m_bInheritable;
};

// Opens the token of a process by id (query rights, falling back to the limited query right
// when access is denied); the caller closes it. Fails with 160 for process id 0.
bool QueryProcessToken(HANDLE& token, DWORD processId, DWORD desiredAccess, DWORD* error = nullptr);

// Whether the calling thread's effective token belongs to a well-known group
// (WELL_KNOWN_SID_TYPE): true when the test could be made, the answer in isMember.
bool CheckTokenMembership(bool& isMember, DWORD wellKnownSidType, DWORD* error = nullptr);
} // namespace KvCommon::AccessControl
