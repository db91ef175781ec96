// What the object-security tests share: services of the test's machine whose DACLs are set
// from SDDL (with an optional raw ACE of any type), and DACLs read back as rows.
#pragma once

#include "RX_SecurityInfo.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <combaseapi.h>
#include <sddl.h>
#include <winsvc.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace object_security_test
{
// One ACE as the tests compare it.
struct AceRow
{
    BYTE type;
    DWORD mask;
    std::u16string sid;
    bool operator==(const AceRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const AceRow& row)
{
    return out << "{type " << int(row.type) << ", mask 0x" << std::hex << row.mask << std::dec << ", "
               << std::string(row.sid.begin(), row.sid.end()) << "}";
}

inline std::vector<AceRow> Rows(const ATL::CDacl& dacl)
{
    std::vector<AceRow> rows;
    for (UINT i = 0; i < dacl.GetAceCount(); ++i)
    {
        ATL::CSid sid;
        ACCESS_MASK mask = 0;
        BYTE type = 0;
        dacl.GetAclEntry(i, &sid, &mask, &type);
        rows.push_back({type, mask, sid.Sid()});
    }
    return rows;
}

// A demand-start service of the machine.
inline void CreateTestService(const char16_t* name)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = CreateServiceW(manager, name, nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, u"C:\\Svc\\svc.exe", nullptr,
                                       nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(service, nullptr) << GetLastError();
    if (service)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

// A callback ACE (a type the DACL rewrite does not build), allowed unless another type is
// given, of the SID, with four bytes of application data.
inline std::vector<BYTE> CallbackAce(const ATL::CSid& sid, DWORD mask, BYTE type = 9 /* allowed callback */)
{
    std::vector<BYTE> ace(8 + sid.GetLength() + 4, 0); // header, mask, SID, 4 bytes of data
    ace[0] = type;
    WORD size = static_cast<WORD>(ace.size());
    std::memcpy(&ace[2], &size, 2);
    std::memcpy(&ace[4], &mask, 4);
    std::memcpy(&ace[8], sid.GetPSID(), sid.GetLength());
    const BYTE data[] = {0xC0, 0xFF, 0xEE, 0x01};
    std::memcpy(&ace[8 + sid.GetLength()], data, sizeof data);
    return ace;
}

// Replaces the service's DACL with the SDDL's, with `extra` (a raw ACE, may be empty)
// inserted before the ACE at `at`.
inline void SetServiceDacl(const char16_t* name, const char16_t* sddl, const std::vector<BYTE>& extra = {},
                           DWORD at = MAXDWORD)
{
    PSECURITY_DESCRIPTOR parsed = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &parsed, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(parsed, &present, &dacl, &defaulted));
    std::vector<BYTE> acl(dacl->AclSize + extra.size());
    std::memcpy(acl.data(), dacl, dacl->AclSize);
    auto* combined = reinterpret_cast<PACL>(acl.data());
    combined->AclSize = static_cast<WORD>(acl.size());
    if (!extra.empty())
    {
        ASSERT_TRUE(AddAce(combined, ACL_REVISION, at, const_cast<BYTE*>(extra.data()),
                           static_cast<DWORD>(extra.size())));
    }
    std::u16string object = name;
    EXPECT_EQ(SetNamedSecurityInfoW(object.data(), SE_SERVICE, DACL_SECURITY_INFORMATION, nullptr, nullptr, combined,
                                    nullptr),
              0u);
    LocalFree(parsed);
}

inline std::vector<AceRow> ServiceRows(const char16_t* name)
{
    ATL::CDacl dacl;
    EXPECT_TRUE(ATL::AtlGetDacl(name, SE_SERVICE, &dacl));
    return Rows(dacl);
}
} // namespace object_security_test
