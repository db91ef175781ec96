// The account classes of the common library over the machine's users and groups.
#include "KvComn_SecurityAccount.h"

#include "KvComn_Exception.h"

#include <lm.h>

#include "registry_test_support.h"
#include "test_accounts.h"

#include <winsim/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace KvCommon::AccessControl;

// The code a raising call raises, 0 when it raises nothing.
template <typename Call> DWORD Raised(Call call)
{
    try
    {
        call();
    }
    catch (KvCommon::Exception::Base* e)
    {
        DWORD code = e->GetCode();
        delete e;
        return code;
    }
    return 0;
}

// A value of the user's account, written as the system that owns the account store.
void SetUserText(const std::u16string& user, const std::u16string& name, const std::u16string& value)
{
    winsim::testing::SetAccountText(user, name, value);
}

TEST(SecurityAccount, UserLookupsAndQueries)
{
    rxtest::AddUser(u"Dana", u"S-1-5-21-1170312840-2704553190-4067325212-1401", {u"Users"});
    SetUserText(u"Dana", u"FullName", u"Dana Example");

    UserAccount user;
    DWORD error = 0xFFFF;
    ASSERT_TRUE(user.Lookup(u"dana", nullptr, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(user.GetName(), u"Dana"); // as the server spells it
    EXPECT_EQ(user.GetType(), 1u);
    EXPECT_TRUE(user.GetServer().empty());

    struct Query
    {
        bool text;
        DWORD what;
        bool result;
        DWORD error;
        std::u16string string;
        DWORD number;
    };
    const Query queries[] = {
        {true, 1, true, 0, u"Dana Example", 0},
        {true, 0, false, ERROR_BAD_ARGUMENTS, u"", 0},
        {true, 7, false, ERROR_NOT_SUPPORTED, u"", 0},
        {false, 1, true, 0, u"", USER_PRIV_USER},
        {false, 2, true, 0, u"", UF_SCRIPT | UF_NORMAL_ACCOUNT | UF_DONT_EXPIRE_PASSWD},
        {false, 0, false, ERROR_BAD_ARGUMENTS, u"", 0},
        {false, 3, false, ERROR_NOT_SUPPORTED, u"", 0},
    };
    for (const auto& q : queries)
    {
        std::u16string text = u"old";
        DWORD number = 77;
        bool result = q.text ? user.QueryString(text, q.what, &error) : user.QueryDword(number, q.what, &error);
        EXPECT_EQ(result, q.result) << q.text << q.what;
        EXPECT_EQ(error, q.error) << q.text << q.what;
        if (q.text)
            EXPECT_EQ(text, q.string) << q.what;
        else
            EXPECT_EQ(number, q.number) << q.what;
    }

    // A lookup on an object that holds an account refuses and leaves it holding none.
    EXPECT_FALSE(user.Lookup(u"Dana", nullptr, &error));
    EXPECT_EQ(error, DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(user.IsValid(&error));
    EXPECT_EQ(error, DWORD(ERROR_INVALID_PARAMETER));
    std::u16string text;
    EXPECT_EQ(Raised([&] { user.QueryString(text, 1); }), DWORD(ERROR_INVALID_PARAMETER));

    // By type: a normal account is type 1, not 3.
    EXPECT_TRUE(user.LookupByType(u"Dana", 1, nullptr, &error));
    EXPECT_EQ(error, 0u);
    user.Reset();
    EXPECT_FALSE(user.LookupByType(u"Dana", 3, nullptr, &error));
    EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(user.IsValid());
    EXPECT_EQ(Raised([&] { user.LookupByType(u"Dana", 3, nullptr); }), DWORD(ERROR_FILE_NOT_FOUND));

    EXPECT_FALSE(user.Lookup(u"Nobody", nullptr, &error));
    EXPECT_EQ(error, DWORD(NERR_UserNotFound));
    EXPECT_FALSE(user.Lookup(u"", nullptr, &error));
    EXPECT_EQ(error, DWORD(ERROR_BAD_ARGUMENTS));
    EXPECT_FALSE(user.Lookup(u"Dana", u"\\\\ELSEWHERE", &error));
    EXPECT_EQ(error, DWORD(ERROR_BAD_NETPATH));
    EXPECT_FALSE(user.IsValid());

    UserAccount admin;
    ASSERT_TRUE(admin.Lookup(u"User", nullptr));
    DWORD priv = 0;
    ASSERT_TRUE(admin.QueryDword(priv, 1));
    EXPECT_EQ(priv, DWORD(USER_PRIV_ADMIN));
}

TEST(SecurityAccount, GroupLookups)
{
    struct Case
    {
        const char16_t* name;
        DWORD type; // 0: Lookup
        bool result;
        DWORD error;
        DWORD typeAfter;
    };
    const Case cases[] = {
        {u"administrators", 0, true, 0, 1},
        {u"Users", 1, true, 0, 1},
        {u"None", 2, true, 0, 2},
        {u"None", 1, false, ERROR_NO_SUCH_ALIAS, 0},
        {u"Administrators", 2, false, NERR_GroupNotFound, 0},
        {u"Users", 3, false, ERROR_NOT_SUPPORTED, 0},
    };
    for (const auto& c : cases)
    {
        GroupAccount group;
        DWORD error = 0xFFFF;
        bool result = c.type ? group.LookupByType(c.name, c.type, nullptr, &error) : group.Lookup(c.name, nullptr, &error);
        EXPECT_EQ(result, c.result) << c.type;
        EXPECT_EQ(error, c.error) << c.type;
        EXPECT_EQ(group.GetType(), c.typeAfter) << c.type;
    }
    GroupAccount group;
    ASSERT_TRUE(group.Lookup(u"administrators", nullptr));
    EXPECT_EQ(group.GetName(), u"Administrators");
    DWORD number = 5, error = 0;
    EXPECT_FALSE(group.QueryDword(number, 1, &error));
    EXPECT_EQ(error, DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(number, 0u);
    EXPECT_FALSE(group.QueryDword(number, 0, &error));
    EXPECT_EQ(error, DWORD(ERROR_BAD_ARGUMENTS));
}

TEST(SecurityAccount, NetworkFunctionMissing)
{
    rxtest::Key key;
    rxtest::Create(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\Loader", key);
    std::u16string missing = std::u16string(u"netapi32.dll!NetUserGetInfo") + u'\0' + u'\0';
    rxtest::SetBytes(key.Get(), u"MissingExports", REG_MULTI_SZ, rxtest::Utf16Bytes(missing));
    UserAccount user;
    DWORD error = 0;
    EXPECT_FALSE(user.Lookup(u"User", nullptr, &error));
    EXPECT_EQ(error, DWORD(ERROR_PROC_NOT_FOUND));
    ::RegDeleteValueW(key.Get(), u"MissingExports");
}

TEST(SecurityAccount, AccountIdOwnsItsIdentifier)
{
    const BYTE sid[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
    BYTE other[sizeof sid];
    std::memcpy(other, sid, sizeof sid);
    other[sizeof sid - 1] = 1;

    // An identifier set without a use is freed by Reset, by a second SetSid and by the
    // destructor (the sanitizer's leak check watches these).
    {
        AccountId partial;
        partial.SetSid(sid, sizeof sid);
        EXPECT_FALSE(partial.IsValid());
        partial.SetSid(other, sizeof other);
        partial.Reset();
        EXPECT_EQ(partial.GetSid(), nullptr);
        partial.SetSid(sid, sizeof sid);
    }

    AccountId a, b, c;
    a.SetSid(sid, sizeof sid);
    a.SetSidUse(SidTypeAlias);
    a.SetAccountName(u"Administrators");
    a.SetDomainName(u"BUILTIN");
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(Raised([&] { a.SetSid(sid, sizeof sid); }), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(a.IsValid()) << "a failed SetSid resets";

    a.SetSid(sid, sizeof sid);
    a.SetSidUse(SidTypeAlias);
    a.SetAccountName(u"Administrators");
    a.SetDomainName(u"BUILTIN");
    ASSERT_TRUE(b.Assign(a));
    EXPECT_TRUE(b.IsEqual(a));
    EXPECT_EQ(Raised([&] { b.Assign(a); }), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(b.IsValid());
    EXPECT_TRUE(b.Assign(AccountId())) << "an invalid other changes nothing";

    c.SetSid(other, sizeof other);
    c.SetSidUse(SidTypeAlias);
    c.SetAccountName(u"Administrators");
    c.SetDomainName(u"BUILTIN");
    EXPECT_FALSE(c.IsEqual(a)) << "the last byte differs";
    c.FreeSid();
    EXPECT_FALSE(c.IsValid());
    EXPECT_EQ(Raised([&] { c.FreeSid(); }), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Raised([&] { c.SetSid(nullptr, 4); }), DWORD(ERROR_BAD_ARGUMENTS));
}
} // namespace
