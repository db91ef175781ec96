#include "protected_service.h"

#include <winsim/unique_handle.h>

#include <sddl.h>

namespace standin
{
DWORD ProtectService(SC_HANDLE service)
{
    winsim::UniqueLocal descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedServiceSddl, SDDL_REVISION_1, descriptor.Out(),
                                                                nullptr))
        return ::GetLastError();
    return ::SetServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, descriptor.Get()) ? ERROR_SUCCESS
                                                                                             : ::GetLastError();
}
} // namespace standin
