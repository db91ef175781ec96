// NetLocalGroupGetInfo and NetGroupGetInfo over the machine's groups.
#include <lm.h>

#include "core/builtin_modules.h"
#include "netapi/net_buffer.h"
#include "security/accounts.h"

#include <cstring>

using namespace winsim::netapi;

namespace
{
// Looks up a group of one kind for a call at a level.
NET_API_STATUS Find(LPCWSTR server, LPCWSTR name, DWORD type, std::optional<winsim::security::GroupAccount>& group)
{
    if (!name)
        return ERROR_INVALID_PARAMETER;
    if (!IsLocalServer(server))
        return ERROR_BAD_NETPATH;
    group = winsim::security::FindGroup(name, type);
    if (!*name || !group)
        return type == 1 ? static_cast<NET_API_STATUS>(ERROR_NO_SUCH_ALIAS) : static_cast<NET_API_STATUS>(NERR_GroupNotFound);
    return NERR_Success;
}
} // namespace

NET_API_STATUS NetLocalGroupGetInfo(LPCWSTR servername, LPCWSTR groupname, DWORD level, LPBYTE* bufptr)
{
    if (!bufptr)
        return ERROR_INVALID_PARAMETER;
    *bufptr = nullptr;
    if (level != 0 && level != 1)
        return ERROR_INVALID_LEVEL;
    std::optional<winsim::security::GroupAccount> group;
    if (NET_API_STATUS rc = Find(servername, groupname, 1, group))
        return rc;
    LPBYTE buffer;
    if (level == 0)
    {
        LOCALGROUP_INFO_0 info{};
        buffer = Pack(&info, sizeof info, {{offsetof(LOCALGROUP_INFO_0, lgrpi0_name), group->name}});
    }
    else
    {
        LOCALGROUP_INFO_1 info{};
        buffer = Pack(&info, sizeof info,
                      {{offsetof(LOCALGROUP_INFO_1, lgrpi1_name), group->name},
                       {offsetof(LOCALGROUP_INFO_1, lgrpi1_comment), group->comment}});
    }
    if (!buffer)
        return ERROR_NOT_ENOUGH_MEMORY;
    *bufptr = buffer;
    return NERR_Success;
}

NET_API_STATUS NetGroupGetInfo(LPCWSTR servername, LPCWSTR groupname, DWORD level, LPBYTE* bufptr)
{
    if (!bufptr)
        return ERROR_INVALID_PARAMETER;
    *bufptr = nullptr;
    if (level > 2)
        return ERROR_INVALID_LEVEL;
    std::optional<winsim::security::GroupAccount> group;
    if (NET_API_STATUS rc = Find(servername, groupname, 2, group))
        return rc;
    LPBYTE buffer;
    if (level == 0)
    {
        GROUP_INFO_0 info{};
        buffer = Pack(&info, sizeof info, {{offsetof(GROUP_INFO_0, grpi0_name), group->name}});
    }
    else if (level == 1)
    {
        GROUP_INFO_1 info{};
        buffer = Pack(&info, sizeof info,
                      {{offsetof(GROUP_INFO_1, grpi1_name), group->name},
                       {offsetof(GROUP_INFO_1, grpi1_comment), group->comment}});
    }
    else
    {
        GROUP_INFO_2 info{};
        std::memcpy(&info.grpi2_group_id, group->sid.data() + group->sid.size() - 4, 4);
        info.grpi2_attributes = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
        buffer = Pack(&info, sizeof info,
                      {{offsetof(GROUP_INFO_2, grpi2_name), group->name},
                       {offsetof(GROUP_INFO_2, grpi2_comment), group->comment}});
    }
    if (!buffer)
        return ERROR_NOT_ENOUGH_MEMORY;
    *bufptr = buffer;
    return NERR_Success;
}

WINSIM_EXPORT("netapi32.dll", NetLocalGroupGetInfo);
WINSIM_EXPORT("netapi32.dll", NetGroupGetInfo);
