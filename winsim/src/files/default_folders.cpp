#include "files/default_folders.h"

#include "core/machine.h"
#include "core/machine_init.h"
#include "core/text.h"
#include "files/file_security.h"
#include "security/accounts.h"
#include "security/sddl_text.h"
#include "security/stored_parts.h"

#include <winerror.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace winsim::files
{
namespace
{
namespace fs = std::filesystem;

constexpr char16_t kRoot[] = u"O:SYG:SYD:AI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"
                             u"(A;OICIIO;0x1301bf;;;AU)(A;;0x4;;;AU)";
constexpr char16_t kSystemFolder[] = u"O:SYG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
constexpr char16_t kUsersFolder[] =
    u"O:SYG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1200a9;;;WD)";

// The host folder of a path below C:\, made when missing; `sddl` becomes its descriptor unless
// it has one (empty: it keeps what its folder passes on).
void Folder(const std::string& below, const std::u16string& sddl)
{
    fs::path host = machine::DriveRoot('C');
    if (!below.empty())
        host /= below;
    std::error_code ec;
    fs::create_directories(host, ec);
    if (ec || !fs::is_directory(host))
        throw std::runtime_error("init: cannot create the folder " + host.string() + ": " + ec.message());
    if (sddl.empty())
        return;
    auto parsed = security::sddl::ParseDescriptor(sddl);
    if (!parsed)
        throw std::runtime_error("init: malformed default descriptor of " + host.string());
    if (HasOwnSecurity(host))
        return;
    if (DWORD error = WriteSecurity(host, security::StoredBlob(*parsed)))
        throw std::runtime_error("init: cannot store the descriptor of " + host.string() + ": Windows error " +
                                 std::to_string(error));
}

void InitFolders(const init::Options&)
{
    CreateDefaultFolders();
}
} // namespace

void CreateDefaultFolders()
{
    Folder("", kRoot);
    Folder("Windows", kSystemFolder);
    Folder("Windows/System32", u"");
    // The ini file every Windows has, which the profile functions read when given no file.
    fs::path winIni = machine::DriveRoot('C') / "Windows" / "win.ini";
    std::error_code ec;
    if (!fs::exists(winIni, ec))
        std::ofstream(winIni, std::ios::binary)
            << "; for 16-bit app support\r\n[fonts]\r\n[extensions]\r\n[mci extensions]\r\n[files]\r\n[Mail]\r\nMAPI=1\r\n";
    Folder("Program Files", kSystemFolder);
    Folder("Users", kUsersFolder);
    for (const auto& user : security::UserNames())
        if (!text::EqualNoCase(user, security::kSystemUser))
            CreateProfileFolder(user);
}

void CreateProfileFolder(const std::u16string& userName)
{
    auto account = security::FindUser(userName);
    if (!account)
        throw std::runtime_error("no user '" + text::ToUtf8(userName) + "' on this machine");
    std::u16string sid = security::FormatSid(account->sid.data());
    Folder("Users/" + text::ToUtf8(account->name),
           u"O:" + sid + u"G:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + sid + u")");
}
} // namespace winsim::files

WINSIM_INIT_STEP(27, winsim::files::InitFolders, "");
