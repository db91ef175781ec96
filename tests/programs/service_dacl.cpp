// e2e_service_dacl: a program of the machine that gives a service a DACL with an entry SDDL
// cannot write, for the tests of DACL rewrites (the machine's tool, like sc.exe, takes SDDL
// only).
//
//   e2e_service_dacl NAME SDDL MASK   sets the DACL of the service NAME from the SDDL text,
//                                     with an access-denied callback ACE (type 10, four bytes
//                                     of application data) for Everyone denying MASK first;
//                                     0 on success, else the Windows error
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int wmain(int argc, WCHAR** argv)
{
    if (argc != 4)
        return ERROR_BAD_ARGUMENTS;
    std::string digits;
    for (const WCHAR* c = argv[3]; *c; ++c)
        digits += static_cast<char>(*c);
    const DWORD mask = static_cast<DWORD>(std::strtoul(digits.c_str(), nullptr, 0));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(argv[2], SDDL_REVISION_1, &descriptor, nullptr))
        return static_cast<int>(GetLastError());
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    PSID everyone = nullptr;
    DWORD result = ERROR_SUCCESS;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !dacl ||
        !ConvertStringSidToSidW(u"S-1-1-0", &everyone))
        result = GetLastError() ? GetLastError() : ERROR_INVALID_ACL;
    if (result == ERROR_SUCCESS)
    {
        const DWORD sidLength = GetLengthSid(everyone);
        std::vector<BYTE> ace(8 + sidLength + 4, 0); // header, mask, SID, application data
        ace[0] = 10;                                  // ACCESS_DENIED_CALLBACK_ACE_TYPE
        const WORD size = static_cast<WORD>(ace.size());
        std::memcpy(&ace[2], &size, 2);
        std::memcpy(&ace[4], &mask, 4);
        std::memcpy(&ace[8], everyone, sidLength);
        std::vector<BYTE> acl(dacl->AclSize + ace.size());
        std::memcpy(acl.data(), dacl, dacl->AclSize);
        auto* combined = reinterpret_cast<PACL>(acl.data());
        combined->AclSize = static_cast<WORD>(acl.size());
        std::u16string name = argv[1];
        if (!AddAce(combined, ACL_REVISION, 0, ace.data(), size))
            result = GetLastError();
        else
            result = SetNamedSecurityInfoW(name.data(), SE_SERVICE, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                           combined, nullptr);
    }
    LocalFree(everyone);
    LocalFree(descriptor);
    return static_cast<int>(result);
}
