// The network-management functions over the machine's accounts.
#include <lm.h>

#include "core/text.h"

#include <gtest/gtest.h>

namespace
{
using winsim::text::ToUtf8;

TEST(SecurityNetapi, UsersAndGroupsByLevel)
{
    LPBYTE buffer = nullptr;
    ASSERT_EQ(NetUserGetInfo(nullptr, u"user", 1, &buffer), NERR_Success);
    auto* one = reinterpret_cast<USER_INFO_1*>(buffer);
    EXPECT_EQ(ToUtf8(one->usri1_name), "User");
    EXPECT_EQ(one->usri1_priv, DWORD(USER_PRIV_ADMIN));
    EXPECT_EQ(one->usri1_flags & UF_ACCOUNT_TYPE_MASK, DWORD(UF_NORMAL_ACCOUNT));
    EXPECT_EQ(one->usri1_password, nullptr);
    EXPECT_EQ(NetApiBufferFree(buffer), NERR_Success);

    ASSERT_EQ(NetUserGetInfo(u"", u"User", 2, &buffer), NERR_Success);
    auto* two = reinterpret_cast<USER_INFO_2*>(buffer);
    EXPECT_EQ(ToUtf8(two->usri2_name), "User");
    EXPECT_EQ(ToUtf8(two->usri2_full_name), "");
    NetApiBufferFree(buffer);

    struct Case
    {
        const char* name;
        NET_API_STATUS (*call)(LPBYTE*);
        NET_API_STATUS status;
    };
    const Case cases[] = {
        {"unknown user", [](LPBYTE* b) { return NetUserGetInfo(nullptr, u"Nobody", 1, b); }, NERR_UserNotFound},
        {"SYSTEM is no user account", [](LPBYTE* b) { return NetUserGetInfo(nullptr, u"SYSTEM", 1, b); },
         NERR_UserNotFound},
        {"user level 3", [](LPBYTE* b) { return NetUserGetInfo(nullptr, u"User", 3, b); }, ERROR_INVALID_LEVEL},
        {"another server", [](LPBYTE* b) { return NetUserGetInfo(u"\\\\FAR", u"User", 1, b); }, ERROR_BAD_NETPATH},
        {"this server by name", [](LPBYTE* b) { return NetUserGetInfo(u"\\\\WINSIM", u"User", 0, b); },
         NERR_Success},
        {"local group", [](LPBYTE* b) { return NetLocalGroupGetInfo(nullptr, u"Users", 1, b); }, NERR_Success},
        {"unknown local group", [](LPBYTE* b) { return NetLocalGroupGetInfo(nullptr, u"None", 1, b); },
         ERROR_NO_SUCH_ALIAS},
        {"global group", [](LPBYTE* b) { return NetGroupGetInfo(nullptr, u"None", 0, b); }, NERR_Success},
        {"unknown global group", [](LPBYTE* b) { return NetGroupGetInfo(nullptr, u"Users", 0, b); },
         NERR_GroupNotFound},
    };
    for (const auto& c : cases)
    {
        buffer = reinterpret_cast<LPBYTE>(1);
        EXPECT_EQ(c.call(&buffer), c.status) << c.name;
        if (c.status == NERR_Success)
            NetApiBufferFree(buffer);
        else
            EXPECT_EQ(buffer, nullptr) << c.name;
    }
    ASSERT_EQ(NetLocalGroupGetInfo(nullptr, u"administrators", 1, &buffer), NERR_Success);
    EXPECT_EQ(ToUtf8(reinterpret_cast<LOCALGROUP_INFO_1*>(buffer)->lgrpi1_name), "Administrators");
    NetApiBufferFree(buffer);
}
} // namespace
