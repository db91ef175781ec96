// `winsim acl PATH [/sddl | /setsddl SDDL | /grant NAME:PERM | /deny NAME:PERM | /remove NAME]`:
// shows or changes the descriptor of a file or folder of the machine, in the words of the
// Windows tool for file ACLs. NAME is an account ("bob", "BUILTIN\Users") or "*S-1-...";
// PERM is inheritance flags and rights, "(OI)(CI)F" or "(RX)" or "(R,W)"
// (F full, M modify, RX read and execute, R read, W write, D delete, or a mask "0x1200a9").
#include "account_name.h"
#include "command.h"
#include "system_message.h"

#include "core/text.h"

#include <aclapi.h>
#include <errhandlingapi.h>
#include <sddl.h>
#include <securitybaseapi.h>
#include <winbase.h>
#include <winsim/unique_handle.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{
using winsim::tool::AccountName;
using winsim::tool::Fail;
using winsim::tool::SystemMessage;

struct Right
{
    const char* name;
    ACCESS_MASK mask;
};

// The names the Windows tool gives to file rights: the usual sets first, then single rights.
const Right kSets[] = {
    {"F", FILE_ALL_ACCESS},
    {"M", FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE},
    {"RX", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
    {"R", FILE_GENERIC_READ},
    {"W", FILE_GENERIC_WRITE & ~READ_CONTROL},
};
const Right kSingle[] = {
    {"D", DELETE},          {"RC", READ_CONTROL},        {"WDAC", WRITE_DAC},       {"WO", WRITE_OWNER},
    {"S", SYNCHRONIZE},     {"AS", ACCESS_SYSTEM_SECURITY}, {"GR", GENERIC_READ},   {"GW", GENERIC_WRITE},
    {"GE", GENERIC_EXECUTE}, {"GA", GENERIC_ALL},        {"RD", FILE_READ_DATA},    {"WD", FILE_WRITE_DATA},
    {"AD", FILE_APPEND_DATA}, {"REA", FILE_READ_EA},     {"WEA", FILE_WRITE_EA},    {"X", FILE_EXECUTE},
    {"DC", FILE_DELETE_CHILD}, {"RA", FILE_READ_ATTRIBUTES}, {"WA", FILE_WRITE_ATTRIBUTES},
};
struct Flag
{
    const char* name;
    BYTE bit;
};
const Flag kFlags[] = {{"I", INHERITED_ACE},
                       {"OI", OBJECT_INHERIT_ACE},
                       {"CI", CONTAINER_INHERIT_ACE},
                       {"IO", INHERIT_ONLY_ACE},
                       {"NP", NO_PROPAGATE_INHERIT_ACE}};

std::string Rights(ACCESS_MASK mask)
{
    // The mask as usual sets when they make it up exactly ("RX,W"), else as single rights.
    std::string out;
    ACCESS_MASK covered = 0;
    for (const auto& set : kSets)
    {
        if ((set.mask & ~mask) == 0 && (set.mask & ~covered) != 0)
        {
            out += (out.empty() ? "" : ",") + std::string(set.name);
            covered |= set.mask;
        }
    }
    if (covered == mask && !out.empty())
        return out;
    out.clear();
    ACCESS_MASK rest = mask;
    for (const auto& right : kSingle)
    {
        if ((rest & right.mask) == right.mask)
        {
            out += (out.empty() ? "" : ",") + std::string(right.name);
            rest &= ~right.mask;
        }
    }
    if (rest)
    {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(rest));
        out += (out.empty() ? "" : ",") + std::string(hex);
    }
    return out;
}

// The SID of "*S-1-..." or of an account name.
std::optional<std::vector<BYTE>> SidOf(const std::string& name)
{
    std::u16string wide = winsim::text::FromUtf8(name[0] == '*' ? name.substr(1) : name);
    if (name[0] == '*')
    {
        PSID sid = nullptr;
        if (!ConvertStringSidToSidW(wide.c_str(), &sid))
            return std::nullopt;
        std::vector<BYTE> out(static_cast<const BYTE*>(sid), static_cast<const BYTE*>(sid) + GetLengthSid(sid));
        LocalFree(sid);
        return out;
    }
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    WCHAR domain[256];
    DWORD sidSize = static_cast<DWORD>(sid.size()), domainSize = 256;
    SID_NAME_USE use;
    if (!LookupAccountNameW(nullptr, wide.c_str(), sid.data(), &sidSize, domain, &domainSize, &use))
        return std::nullopt;
    sid.resize(sidSize);
    return sid;
}

// "(OI)(CI)F", "(RX)", "(R,W)", "0x1200a9": the flags and rights of an entry.
bool ParsePermission(const std::string& text, BYTE& flags, ACCESS_MASK& mask)
{
    flags = 0;
    mask = 0;
    std::string token;
    auto take = [&](const std::string& word) {
        if (word.empty())
            return true;
        // The letters in any case, as the Windows tool takes them.
        const std::string name = winsim::tool::UpperAscii(word);
        for (const auto& f : kFlags)
            if (name == f.name && f.bit != INHERITED_ACE)
                return flags |= f.bit, true;
        for (const auto& set : kSets)
            if (name == set.name)
                return mask |= set.mask, true;
        for (const auto& right : kSingle)
            if (name == right.name)
                return mask |= right.mask, true;
        if (word.rfind("0x", 0) == 0 && word.size() > 2)
        {
            char* end = nullptr;
            unsigned long value = std::strtoul(word.c_str() + 2, &end, 16);
            if (*end == 0 && value <= 0xFFFFFFFFul)
                return mask |= static_cast<ACCESS_MASK>(value), true;
        }
        return false;
    };
    for (char c : text)
    {
        if (c == '(' || c == ')' || c == ',')
        {
            if (!take(token))
                return false;
            token.clear();
        }
        else
        {
            token += c;
        }
    }
    return take(token) && mask != 0;
}

struct FileSecurity
{
    winsim::UniqueLocal block;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    bool isProtected = false;
};

DWORD Read(const std::u16string& path, FileSecurity& out)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    DWORD rc = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                     &out.owner, nullptr, &out.dacl, nullptr, &sd);
    if (rc != ERROR_SUCCESS)
        return rc;
    out.block = winsim::UniqueLocal(sd);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    out.isProtected = (control & SE_DACL_PROTECTED) != 0;
    return ERROR_SUCCESS;
}

int Show(const std::string& path, const FileSecurity& security)
{
    std::string indent(path.size() + 1, ' ');
    ACL_SIZE_INFORMATION info{};
    if (!security.dacl)
    {
        std::printf("%s Everyone:(F)\n", path.c_str());
    }
    else
    {
        GetAclInformation(security.dacl, &info, sizeof info, AclSizeInformation);
        for (DWORD i = 0; i < info.AceCount; ++i)
        {
            void* raw = nullptr;
            GetAce(security.dacl, i, &raw);
            auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
            std::string line = AccountName(&ace->SidStart) + ":";
            if (ace->Header.AceType == ACCESS_DENIED_ACE_TYPE)
                line += "(DENY)";
            for (const auto& f : kFlags)
                if (ace->Header.AceFlags & f.bit)
                    line += "(" + std::string(f.name) + ")";
            line += "(" + Rights(ace->Mask) + ")";
            std::printf("%s %s\n", i == 0 ? path.c_str() : indent.c_str() + 1, line.c_str());
        }
    }
    std::printf("\nSuccessfully processed 1 files; Failed processing 0 files\n");
    return 0;
}

int ShowSddl(const std::string& path, const FileSecurity& security)
{
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(security.block.Get(), SDDL_REVISION_1,
                                                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                                              &text, nullptr))
        return Fail("acl: " + path + ": " + SystemMessage(GetLastError()));
    std::printf("%s\n", winsim::text::ToUtf8(text).c_str());
    LocalFree(text);
    return 0;
}

DWORD WriteDacl(const std::u16string& path, PACL dacl, bool isProtected)
{
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION |
                                (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    std::u16string name = path;
    return SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
}

// The entries set on the file itself, with those of `sid` left out when `drop`, and one more
// entry put first (a denial) or last (a grant) when `add`; an entry of the same kind, trustee
// and inheritance takes the added rights instead, so that granting twice leaves one entry, as
// icacls shows it ("(OI)(CI)(RX,W)").
DWORD Edit(const std::u16string& path, const FileSecurity& security, const std::vector<BYTE>& sid, bool drop,
           std::optional<BYTE> add, BYTE flags, ACCESS_MASK mask)
{
    // A flag and a plain type rather than the optional itself: an optimising build cannot tell
    // that the type is only read while one is to be added, and refuses the read.
    bool adding = add.has_value();
    const BYTE addType = add.value_or(ACCESS_ALLOWED_ACE_TYPE);
    std::vector<std::vector<BYTE>> kept;
    ACL_SIZE_INFORMATION info{};
    if (security.dacl)
        GetAclInformation(security.dacl, &info, sizeof info, AclSizeInformation);
    for (DWORD i = 0; i < info.AceCount; ++i)
    {
        void* raw = nullptr;
        GetAce(security.dacl, i, &raw);
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        if (ace->Header.AceFlags & INHERITED_ACE)
            continue;
        const bool trustee = EqualSid(&ace->SidStart, const_cast<BYTE*>(sid.data()));
        if (drop && trustee)
            continue;
        const BYTE* bytes = static_cast<const BYTE*>(raw);
        kept.emplace_back(bytes, bytes + ace->Header.AceSize);
        if (adding && trustee && ace->Header.AceType == addType && ace->Header.AceFlags == flags)
        {
            reinterpret_cast<ACCESS_ALLOWED_ACE*>(kept.back().data())->Mask |= mask;
            adding = false;
        }
    }
    DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + static_cast<DWORD>(sid.size());
    for (const auto& ace : kept)
        size += static_cast<DWORD>(ace.size());
    std::vector<BYTE> acl(size);
    auto* pacl = reinterpret_cast<PACL>(acl.data());
    InitializeAcl(pacl, size, ACL_REVISION);
    PSID psid = const_cast<BYTE*>(sid.data());
    if (adding && addType == ACCESS_DENIED_ACE_TYPE && !AddAccessDeniedAceEx(pacl, ACL_REVISION, flags, mask, psid))
        return GetLastError();
    for (auto& ace : kept)
        if (!AddAce(pacl, ACL_REVISION, MAXDWORD, ace.data(), static_cast<DWORD>(ace.size())))
            return GetLastError();
    if (adding && addType == ACCESS_ALLOWED_ACE_TYPE && !AddAccessAllowedAceEx(pacl, ACL_REVISION, flags, mask, psid))
        return GetLastError();
    return WriteDacl(path, pacl, security.isProtected);
}

DWORD SetSddl(const std::u16string& path, const std::string& sddl)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(winsim::text::FromUtf8(sddl).c_str(), SDDL_REVISION_1,
                                                              &sd, nullptr))
        return GetLastError();
    winsim::UniqueLocal owned(sd);
    PSID owner = nullptr;
    PACL dacl = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    GetSecurityDescriptorOwner(sd, &owner, &defaulted);
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    std::u16string name = path;
    if (owner)
        if (DWORD rc = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr,
                                             nullptr, nullptr))
            return rc;
    return present ? WriteDacl(path, dacl, (control & SE_DACL_PROTECTED) != 0) : ERROR_SUCCESS;
}

int RunAcl(const std::vector<std::string>& args)
{
    const char* usage = "usage: winsim acl PATH [/sddl | /setsddl SDDL | /grant NAME:PERM | /deny NAME:PERM | /remove NAME]";
    if (args.empty() || args.size() > 3)
        return Fail(usage);
    const std::string& path = args[0];
    std::u16string wide = winsim::text::FromUtf8(path);
    FileSecurity security;
    if (DWORD rc = Read(wide, security))
        return Fail("acl: " + path + ": " + SystemMessage(rc));
    if (args.size() == 1)
        return Show(path, security);
    const std::string verb = winsim::tool::LowerAscii(args[1]);
    if (verb != "/sddl" && verb != "/setsddl" && verb != "/grant" && verb != "/deny" && verb != "/remove")
        return Fail("acl: Invalid parameter \"" + args[1] + "\"");
    if (verb == "/sddl" && args.size() == 2)
        return ShowSddl(path, security);
    if (args.size() != 3)
        return Fail(usage);
    DWORD rc = ERROR_SUCCESS;
    if (verb == "/setsddl")
    {
        rc = SetSddl(wide, args[2]);
    }
    else if (verb == "/grant" || verb == "/deny" || verb == "/remove")
    {
        std::string account = args[2], permission;
        if (verb != "/remove")
        {
            auto colon = account.rfind(':');
            if (colon == std::string::npos)
                return Fail("acl: " + verb + " takes NAME:PERM, not '" + account + "'");
            permission = account.substr(colon + 1);
            account.resize(colon);
        }
        auto sid = account.empty() ? std::nullopt : SidOf(account);
        if (!sid)
            return Fail("acl: " + account + ": " + SystemMessage(ERROR_NONE_MAPPED));
        BYTE flags = 0;
        ACCESS_MASK mask = 0;
        if (verb != "/remove" && !ParsePermission(permission, flags, mask))
            return Fail("acl: invalid permission '" + permission + "'");
        std::optional<BYTE> type;
        if (verb == "/grant")
            type = ACCESS_ALLOWED_ACE_TYPE;
        else if (verb == "/deny")
            type = ACCESS_DENIED_ACE_TYPE;
        rc = Edit(wide, security, *sid, verb == "/remove", type, flags, mask);
    }
    else
    {
        return Fail(usage);
    }
    if (rc != ERROR_SUCCESS)
        return Fail("acl: " + path + ": " + SystemMessage(rc));
    std::printf("processed file: %s\nSuccessfully processed 1 files; Failed processing 0 files\n", path.c_str());
    return 0;
}
} // namespace

WINSIM_TOOL_COMMAND("acl", RunAcl, "acl PATH [/sddl | /setsddl SDDL | /grant NAME:PERM | /deny NAME:PERM | /remove NAME]");
