// Files and folders as named objects of GetNamedSecurityInfoW / SetNamedSecurityInfoW: "C:\...".
// Reading a part needs the rights that reading it needs (READ_CONTROL, ACCESS_SYSTEM_SECURITY),
// changing one the rights to change it. A DACL set without protection keeps the entries the
// folder passes on after the ones given, and the new entries reach what the folder holds.
#include <aclapi.h>

#include "files/existing_path.h"
#include "files/file_security.h"
#include "security/access.h"
#include "security/named_security.h"
#include "security/stored_parts.h"

#include <winerror.h>

namespace winsim::files
{
namespace
{
DWORD GetFileSecurity(const std::u16string& name, SECURITY_INFORMATION what, std::vector<BYTE>& selfRelative)
{
    paths::Mapped mapped;
    DWORD error = ERROR_SUCCESS;
    if (!MapExisting(name.c_str(), mapped, error))
        return error;
    if ((error = CheckAccess(mapped.host, access::RightsToReadSecurity(what))) != ERROR_SUCCESS)
        return error;
    security::Descriptor stored;
    std::string sd = ReadSecurity(mapped.host);
    if (sd.empty())
        stored.daclPresent = true; // a drive without file security: a null DACL, which grants everything
    else if (!security::ReadDescriptor(sd.data(), stored))
        return ERROR_INVALID_SECURITY_DESCR;
    selfRelative = security::SelfRelative(security::SelectParts(stored, what));
    return ERROR_SUCCESS;
}

DWORD SetFileSecurity(const std::u16string& name, SECURITY_INFORMATION what, const void* sd)
{
    paths::Mapped mapped;
    DWORD error = ERROR_SUCCESS;
    if (!MapExisting(name.c_str(), mapped, error))
        return error;
    if ((error = CheckAccess(mapped.host, access::RightsToWriteSecurity(what))) != ERROR_SUCCESS)
        return error;
    security::Descriptor incoming;
    if (!security::ReadDescriptor(sd, incoming))
        return ERROR_INVALID_SECURITY_DESCR;
    return ReplaceSecurity(mapped.host, what, incoming);
}
} // namespace
} // namespace winsim::files

WINSIM_NAMED_SECURITY(SE_FILE_OBJECT, winsim::files::GetFileSecurity, winsim::files::SetFileSecurity);
