#include "shell/profile_folders.h"

#include <knownfolders.h>

#include "core/process_context.h"
#include "core/text.h"
#include "security/accounts.h"

namespace winsim::shell
{
namespace
{
struct KnownFolderPath
{
    const KNOWNFOLDERID& id;
    const char16_t* belowProfile;
};

const KnownFolderPath kKnownFolders[] = {
    {FOLDERID_LocalAppData, u"\\AppData\\Local"},
    {FOLDERID_LocalAppDataLow, u"\\AppData\\LocalLow"},
    {FOLDERID_RoamingAppData, u"\\AppData\\Roaming"},
};

// The user the process runs as: its own, else the machine's first user.
std::u16string UserName()
{
    const auto& own = process::Current().userName;
    if (!own.empty())
        return own;
    return security::FirstUserName();
}
} // namespace

std::u16string ProfileFolder()
{
    const std::u16string user = UserName();
    if (text::EqualNoCase(user, security::kSystemUser))
        return u"C:\\Windows\\System32\\config\\systemprofile";
    return u"C:\\Users\\" + user;
}

std::optional<std::u16string> KnownFolder(const KNOWNFOLDERID& id)
{
    for (const auto& folder : kKnownFolders)
        if (folder.id == id)
            return ProfileFolder() + folder.belowProfile;
    return std::nullopt;
}
} // namespace winsim::shell
