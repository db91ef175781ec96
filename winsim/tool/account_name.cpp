#include "account_name.h"

#include "core/text.h"

#include <sddl.h>
#include <securitybaseapi.h>
#include <winbase.h>
#include <winsim/unique_handle.h>

namespace winsim::tool
{
std::string AccountName(PSID sid)
{
    WCHAR name[256], domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
    {
        std::u16string full = domain[0] ? std::u16string(domain) + u"\\" + name : std::u16string(name);
        return text::ToUtf8(full);
    }
    LPWSTR sidText = nullptr;
    if (!ConvertSidToStringSidW(sid, &sidText))
        return "?";
    UniqueLocal owned(sidText);
    return text::ToUtf8(sidText);
}

std::string AccountNameOf(const std::string& sidText)
{
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(text::FromUtf8(sidText).c_str(), &sid))
        return sidText;
    UniqueLocal owned(sid);
    return AccountName(sid);
}
} // namespace winsim::tool
