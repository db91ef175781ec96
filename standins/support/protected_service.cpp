#include "protected_service.h"

#include <sddl.h>

namespace standin
{
DWORD ProtectService(SC_HANDLE service)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedServiceSddl, SDDL_REVISION_1, &descriptor,
                                                                nullptr))
        return ::GetLastError();
    const DWORD error =
        ::SetServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, descriptor) ? ERROR_SUCCESS : ::GetLastError();
    ::LocalFree(descriptor);
    return error;
}
} // namespace standin
