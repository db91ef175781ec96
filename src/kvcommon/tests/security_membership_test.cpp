// CheckTokenMembership of the common library: the effective token, and the table it falls
// back on when the system has no CreateWellKnownSid.
#include "KvComn_SecurityAttributes.h"

#include "test_accounts.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using KvCommon::AccessControl::CheckTokenMembership;

void SetMissingExports(const std::u16string& entry)
{
    std::u16string multi = entry + u'\0' + u'\0';
    rxtest::PutBytes(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\Loader", u"MissingExports", REG_MULTI_SZ,
                      rxtest::Utf16Bytes(multi));
}

TEST(SecurityMembership, EffectiveTokenWithAndWithoutCreateWellKnownSid)
{
    rxtest::AddUser(u"MemberPlain", u"S-1-5-21-1170312840-2704553190-4067325212-1301", {u"Users"});
    rxtest::AddUser(u"MemberFiltered", u"S-1-5-21-1170312840-2704553190-4067325212-1302",
                     {u"Users", u"Administrators"}, {u"Administrators"});
    struct Case
    {
        const char* name;
        const char16_t* user; // null: the process's own token (an administrator)
        DWORD type;
        bool succeeds;
        bool member;
        DWORD error;
    };
    const Case cases[] = {
        {"member", nullptr, WinBuiltinAdministratorsSid, true, true, 0},
        {"not a member", nullptr, WinBuiltinGuestsSid, true, false, 0},
        {"interactive", nullptr, WinInteractiveSid, true, true, 0},
        {"impersonating a plain user", u"MemberPlain", WinBuiltinAdministratorsSid, true, false, 0},
        {"impersonating, a group it has", u"MemberPlain", WinBuiltinUsersSid, true, true, 0},
        {"deny-only does not count", u"MemberFiltered", WinBuiltinAdministratorsSid, true, false, 0},
        {"services", u"SYSTEM", WinLocalSystemSid, true, true, 0},
        {"the logon session has no fixed SID", nullptr, WinLogonIdsSid, false, false, ERROR_INVALID_PARAMETER},
    };
    for (bool fallback : {false, true})
    {
        SetMissingExports(fallback ? u"advapi32.dll!CreateWellKnownSid" : u"none!none");
        for (const auto& c : cases)
        {
            std::string label = std::string(c.name) + (fallback ? " (table)" : "");
            std::unique_ptr<rxtest::ActAs> scope;
            if (c.user)
                scope = std::make_unique<rxtest::ActAs>(c.user, c.user == std::u16string(u"SYSTEM") ? 0 : 1);
            bool member = !c.member;
            DWORD error = 0xFFFF;
            EXPECT_EQ(CheckTokenMembership(member, c.type, &error), c.succeeds) << label;
            EXPECT_EQ(member, c.member) << label;
            EXPECT_EQ(error, c.error) << label;
        }
    }
    // A type the table does not hold: only the platform knows it.
    bool member = true;
    DWORD error = 0;
    EXPECT_FALSE(CheckTokenMembership(member, WinAccountAdministratorSid, &error));
    EXPECT_EQ(error, DWORD(ERROR_INVALID_PARAMETER));
    SetMissingExports(u"advapi32.dll!CheckTokenMembership");
    EXPECT_FALSE(CheckTokenMembership(member, WinBuiltinAdministratorsSid, &error));
    EXPECT_EQ(error, DWORD(ERROR_PROC_NOT_FOUND));
    SetMissingExports(u"none!none");
}
} // namespace
