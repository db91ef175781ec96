// NetUserGetInfo over the machine's users.
#include <lm.h>

#include "core/builtin_modules.h"
#include "netapi/net_buffer.h"
#include "security/accounts.h"

#include <cstring>

using namespace winsim::netapi;

namespace
{
DWORD Rid(const winsim::security::UserAccount& user)
{
    DWORD rid;
    std::memcpy(&rid, user.sid.data() + user.sid.size() - 4, 4);
    return rid;
}

LPBYTE Describe(const winsim::security::UserAccount& user, DWORD level)
{
    DWORD priv = user.admin ? USER_PRIV_ADMIN : USER_PRIV_USER;
    switch (level)
    {
    case 0: {
        USER_INFO_0 info{};
        return Pack(&info, sizeof info, {{offsetof(USER_INFO_0, usri0_name), user.name}});
    }
    case 1: {
        USER_INFO_1 info{};
        info.usri1_priv = priv;
        info.usri1_flags = user.flags;
        return Pack(&info, sizeof info,
                    {{offsetof(USER_INFO_1, usri1_name), user.name},
                     {offsetof(USER_INFO_1, usri1_home_dir), u""},
                     {offsetof(USER_INFO_1, usri1_comment), user.comment},
                     {offsetof(USER_INFO_1, usri1_script_path), u""}});
    }
    case 2: {
        USER_INFO_2 info{};
        info.usri2_priv = priv;
        info.usri2_flags = user.flags;
        info.usri2_acct_expires = TIMEQ_FOREVER;
        info.usri2_max_storage = USER_MAXSTORAGE_UNLIMITED;
        info.usri2_units_per_week = 168;
        return Pack(&info, sizeof info,
                    {{offsetof(USER_INFO_2, usri2_name), user.name},
                     {offsetof(USER_INFO_2, usri2_home_dir), u""},
                     {offsetof(USER_INFO_2, usri2_comment), user.comment},
                     {offsetof(USER_INFO_2, usri2_script_path), u""},
                     {offsetof(USER_INFO_2, usri2_full_name), user.fullName},
                     {offsetof(USER_INFO_2, usri2_usr_comment), u""},
                     {offsetof(USER_INFO_2, usri2_parms), u""},
                     {offsetof(USER_INFO_2, usri2_workstations), u""},
                     {offsetof(USER_INFO_2, usri2_logon_server), u"\\\\*"}});
    }
    case 10: {
        USER_INFO_10 info{};
        return Pack(&info, sizeof info,
                    {{offsetof(USER_INFO_10, usri10_name), user.name},
                     {offsetof(USER_INFO_10, usri10_comment), user.comment},
                     {offsetof(USER_INFO_10, usri10_usr_comment), u""},
                     {offsetof(USER_INFO_10, usri10_full_name), user.fullName}});
    }
    case 20: {
        USER_INFO_20 info{};
        info.usri20_flags = user.flags;
        info.usri20_user_id = Rid(user);
        return Pack(&info, sizeof info,
                    {{offsetof(USER_INFO_20, usri20_name), user.name},
                     {offsetof(USER_INFO_20, usri20_full_name), user.fullName},
                     {offsetof(USER_INFO_20, usri20_comment), user.comment}});
    }
    default:
        return nullptr;
    }
}
} // namespace

NET_API_STATUS NetUserGetInfo(LPCWSTR servername, LPCWSTR username, DWORD level, LPBYTE* bufptr)
{
    if (!bufptr || !username)
        return ERROR_INVALID_PARAMETER;
    *bufptr = nullptr;
    if (!IsLocalServer(servername))
        return ERROR_BAD_NETPATH;
    if (level != 0 && level != 1 && level != 2 && level != 10 && level != 20)
        return ERROR_INVALID_LEVEL;
    auto user = winsim::security::FindUser(username);
    if (!*username || !user || user->system)
        return NERR_UserNotFound;
    LPBYTE buffer = Describe(*user, level);
    if (!buffer)
        return ERROR_NOT_ENOUGH_MEMORY;
    *bufptr = buffer;
    return NERR_Success;
}

NET_API_STATUS NetApiBufferFree(LPVOID Buffer)
{
    LocalFree(Buffer);
    return NERR_Success;
}

WINSIM_EXPORT("netapi32.dll", NetUserGetInfo);
WINSIM_EXPORT("netapi32.dll", NetApiBufferFree);
