// The firewall API library bound from the stand-in "KvPfwApi.dll", and what the stand-in's
// exports do on the machine.
#include "RX_LibraryKvPfwApi.h"

#include "firewall_test_support.h"
#include "standin_install.h"
#include "testlib.h"

#include <gtest/gtest.h>

namespace
{
using RX::Library::KvPfwApiLib;
using namespace firewall_test;

constexpr const char16_t* kFolder = u"C:\\Program Files\\Korvalenti\\Brindlex";

TEST(KvPfwApiLib, InitializesOnlyOnceAndUnbindsEverything)
{
    rxtest::InstallStandin("KvPfwApi.dll");
    KvPfwApiLib library;
    EXPECT_FALSE(library.IsInitialized());
    EXPECT_EQ(library.kvPfwSrvInstall, nullptr) << "a fresh object binds nothing";

    DWORD error = 99;
    EXPECT_FALSE(library.Initialize(u"", &error));
    EXPECT_EQ(error, 87u);

    for (const std::u16string& folder : {std::u16string(kFolder), std::u16string(kFolder) + u"\\"})
    {
        ASSERT_TRUE(library.Initialize(folder, &error)) << error;
        EXPECT_EQ(error, 0u);
        EXPECT_TRUE(library.IsInitialized());
        ASSERT_NE(library.kvPfwSrvInstall, nullptr);
        ASSERT_NE(library.kvPfwDebugLogGet, nullptr) << "the last export of the table";
        auto* const bound = library.kvPfwIpv6Enable;

        EXPECT_FALSE(library.Initialize(folder, &error));
        EXPECT_EQ(error, 5010u);
        EXPECT_EQ(library.kvPfwIpv6Enable, bound) << "a second Initialize keeps the library";

        EXPECT_TRUE(library.Uninitialize(&error));
        EXPECT_FALSE(library.IsInitialized());
        EXPECT_EQ(library.kvPfwSrvInstall, nullptr);
        EXPECT_EQ(library.kvPfwDebugLogGet, nullptr);
        EXPECT_FALSE(library.Uninitialize(&error));
        EXPECT_EQ(error, 6u);
    }
}

TEST(KvPfwApiLib, ALibraryWithoutTheExportsIsNotInitialized)
{
    rxtest::InstallTestLib("Other", "KvPfwApi.dll");
    KvPfwApiLib library;
    DWORD error = 0;
    EXPECT_FALSE(library.Initialize(u"C:\\Other", &error));
    EXPECT_EQ(error, 127u);
    EXPECT_FALSE(library.IsInitialized());
    EXPECT_EQ(library.kvPfwSrvInstall, nullptr);

    DWORD missing = 0;
    EXPECT_FALSE(library.Initialize(u"C:\\Nowhere", &missing));
    EXPECT_NE(missing, 0u);
}

TEST(KvPfwApiStandin, RecordsTheIpv6SwitchAndFailsWhatIsListed)
{
    rxtest::InstallStandin("KvPfwApi.dll");
    const std::u16string settings = StandinKey("KvPfwApi.dll");
    SetList(settings, u"Fail", {});
    KvPfwApiLib library;
    ASSERT_TRUE(library.Initialize(kFolder));
    const long long mark = JournalMark();

    EXPECT_EQ(library.kvPfwIpv6Enable(0, 1), 0);
    EXPECT_EQ(Dword(settings, u"Ipv6Enable"), 1u);
    EXPECT_EQ(library.kvPfwIpv6Enable(0, 0), 0);
    EXPECT_EQ(Dword(settings, u"Ipv6Enable"), 0u);

    SetList(settings, u"Fail", {u"kvPfwGetVersion", u"kvpfwipv6enable"});
    EXPECT_EQ(library.kvPfwIpv6Enable(0, 1), 5);
    EXPECT_EQ(Dword(settings, u"Ipv6Enable"), 0u) << "a failing call changes nothing";
    EXPECT_EQ(library.kvPfwGetVersion(), 5);
    EXPECT_EQ(library.kvPfwGetVersionEx(), 0);
    SetList(settings, u"Fail", {});

    const std::vector<std::string> expected = {"kvPfwIpv6Enable(0, 1) = 0", "kvPfwIpv6Enable(0, 0) = 0",
                                               "kvPfwIpv6Enable(0, 1) = 5", "kvPfwGetVersion() = 5",
                                               "kvPfwGetVersionEx() = 0"};
    EXPECT_EQ(Journalled("KvPfwApi.dll", mark), expected);
}
} // namespace
