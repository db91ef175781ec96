// e2e_key_security: a program of the machine that sets the DACL of a registry key, for the
// tests that take access away from the product (the machine's tool, like reg.exe, has no
// such command).
//
//   e2e_key_security KEY SDDL     sets the DACL of HKLM\KEY from the SDDL text; 0 on
//                                 success, else the Windows error
#include <windows.h>

#include <sddl.h>

int wmain(int argc, WCHAR** argv)
{
    if (argc != 3)
        return ERROR_BAD_ARGUMENTS;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(argv[2], SDDL_REVISION_1, &descriptor, nullptr))
        return static_cast<int>(GetLastError());
    HKEY key = nullptr;
    LSTATUS result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, argv[1], 0, WRITE_DAC, &key);
    if (result == ERROR_SUCCESS)
    {
        result = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
        RegCloseKey(key);
    }
    LocalFree(descriptor);
    return result;
}
