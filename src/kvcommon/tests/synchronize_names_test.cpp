#include "KvComn_CreationNames.h"
#include "KvComn_Synchronize.h"
#include "registry_test_support.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using KvCommon::CreationNames;

TEST(SynchronizeNames, PrefixesUnlessTheNameHoldsThemAlready)
{
    const struct
    {
        const char16_t* name;
        const char16_t* global;
        const char16_t* local;
    } cases[] = {
        {u"RX_MUTEX", u"Global\\RX_MUTEX", u"Local\\RX_MUTEX"},
        {u"Global\\RX_MUTEX", u"Global\\RX_MUTEX", u"Local\\Global\\RX_MUTEX"},
        {u"Session\\Local\\X", u"Global\\Session\\Local\\X", u"Session\\Local\\X"},
        {u"", u"", u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        CreationNames names(c.name);
        EXPECT_EQ(names.GetGlobalName(), c.global);
        EXPECT_EQ(names.GetLocalName(), c.local);
        EXPECT_EQ(names.GetDefaultName(), u"") << "the third form is always empty";
    }
}

TEST(SynchronizeNames, NamedCreatesRefuseTheThirdScopeAndUnknownScopes)
{
    for (DWORD scope : {KvCommon::kNameScopeDefault, DWORD(7)})
    {
        KvCommon::Synchronize::Event event(INFINITE);
        DWORD error = 0;
        EXPECT_FALSE(event.Create(u"RX_TEST_SCOPE", false, true, false, scope, &error)) << scope;
        EXPECT_EQ(error, DWORD(ERROR_BAD_ARGUMENTS)) << scope;
    }
}
// Windows NT 4.0 has no object namespaces: a machine of that version uses every name as it
// stands. In a process of its own, since the version is read once per process.
TEST(SynchronizeNames, BeforeWindows2000NamesStandUnchanged)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const char16_t* path = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
            rxtest::PutString(HKEY_LOCAL_MACHINE, path, u"CurrentVersion", u"4.0");
            CreationNames names(u"RX_MUTEX");
            const bool unchanged = names.GetGlobalName() == u"RX_MUTEX" && names.GetLocalName() == u"RX_MUTEX";
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, path);
            std::exit(unchanged ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
