// The installation tests and the framework starter's exclusion, against the stand-in main
// service, the engine's service and the client library on the test's machine.
#include "RXSuppSrvCtl.h"
#include "RXSuppUtil.h"
#include "RX_ResultCodes.h"
#include "RX_ServiceControl.h"

#include "kvbmcli_testing.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>
#include <winsim/unique_handle.h>

#include <string>
#include <vector>

namespace
{
using namespace rxtest;
using namespace RX::Result;

constexpr const char16_t* kProductKey = u"Software\\Korvalenti\\Brindlex";

// "InstalledFolder" and "Version" as given; a null text leaves the value out. The product's key
// is made anew, without what earlier tests wrote below it.
void Register(const char16_t* folder, const char16_t* version)
{
    RemoveTree(HKEY_LOCAL_MACHINE, kProductKey);
    winsim::UniqueKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Out(),
                                nullptr),
              ERROR_SUCCESS);
    for (const auto& [name, text] : {std::pair{u"InstalledFolder", folder}, {u"Version", version}})
        if (text)
            ::RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t)));
}

TEST(InstallationTests, TheProductCountsAsInstalledUpToTheVersionThisProgramKnows)
{
    struct Case
    {
        const char16_t* folder;
        const char16_t* version;
        bool versionRead; // GetInstalledVersion
        DWORD major, minor;
        bool installed;   // IsInstalled(true)
    } cases[] = {
        {rxtest::kProductFolder, u"2.0", true, 2, 0, true},
        {rxtest::kProductFolder, u"1.9", true, 1, 9, true},
        {rxtest::kProductFolder, u"2.0.1234", true, 2, 0, true},
        {rxtest::kProductFolder, u"2.1", true, 2, 1, false},
        {rxtest::kProductFolder, u"3.0", true, 3, 0, false},
        {rxtest::kProductFolder, u"2", false, 2, 0, false},
        {rxtest::kProductFolder, u"2.x", false, 2, 0, false},
        {rxtest::kProductFolder, u"x.0", false, 0, 0, false},
        {rxtest::kProductFolder, u"", false, 0, 0, false},
        {rxtest::kProductFolder, nullptr, false, 0, 0, false},
        {nullptr, u"2.0", true, 2, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version ? std::string(c.version, c.version + std::char_traits<char16_t>::length(c.version))
                               : std::string("(none)"));
        Register(c.folder, c.version);
        DWORD major = 7, minor = 7;
        EXPECT_EQ(RXSuppUtil::GetInstalledVersion(&major, &minor), c.versionRead);
        if (c.versionRead)
        {
            EXPECT_EQ(std::pair(major, minor), std::pair(c.major, c.minor));
        }
        EXPECT_EQ(RXSuppUtil::IsInstalled(true), c.installed);
        EXPECT_EQ(RXSuppUtil::IsInstalled(false), c.folder != nullptr);
    }
}

class FrameworkStarter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rxtest::FastClock(100);
        Register(rxtest::kProductFolder, u"2.0");
        ASSERT_TRUE(rxtest::InstallService(u"KVBXService", "KVBXService.exe"));
        m_path = InstallWithServer();
        ASSERT_FALSE(m_path.empty());
        ASSERT_EQ(ServiceControl::StartService(), kSuccess);
        DWORD checks = 500, pause = 1000;
        ASSERT_EQ(ServiceControl::WaitServiceStartCompletion(checks, pause, nullptr, true), kSuccess);
    }
    void TearDown() override
    {
        CRXSuppSrvCtl::GetInstance()->UnExcludeProcess();
        rxtest::EndService(u"KVBXService");
        rxtest::EndService(kServer);
    }

    std::u16string m_path;
};

TEST_F(FrameworkStarter, ASecondExclusionReadmitsTheProcessBeforeItExcludesItAgain)
{
    CRXSuppSrvCtl* pSrvCtl = CRXSuppSrvCtl::GetInstance();
    EXPECT_EQ(pSrvCtl, CRXSuppSrvCtl::GetInstance());
    const long long mark = JournalMark();
    EXPECT_EQ(pSrvCtl->ExcludeProcess(), kSuccess);
    EXPECT_EQ(pSrvCtl->ExcludeProcess(), kSuccess);
    EXPECT_EQ(ExceptionList(), std::vector<DWORD>{::GetCurrentProcessId()});
    const std::vector<std::string> opened = {"KVBM_Init", "KVBM_ConnectToKVBMServer", "KVBM_InitializeModules",
                                             "KVBM_InitializeContext", "KVBM_SetFlagConfig"};
    const std::vector<std::string> closed = {"KVBM_SetFlagConfig", "KVBM_DeInitializeContext",
                                             "KVBM_DeInitializeModules", "KVBM_Uninit"};
    std::vector<std::string> expected = opened;
    expected.insert(expected.end(), closed.begin(), closed.end());
    expected.insert(expected.end(), opened.begin(), opened.end());
    EXPECT_EQ(CalledExports(mark), expected);

    EXPECT_EQ(pSrvCtl->UnExcludeProcess(), kSuccess);
    EXPECT_EQ(pSrvCtl->UnExcludeProcess(), kSuccess); // nothing held any more
    EXPECT_EQ(ExceptionList(), std::vector<DWORD>{});
    expected.insert(expected.end(), closed.begin(), closed.end());
    EXPECT_EQ(CalledExports(mark), expected);
}

TEST_F(FrameworkStarter, NothingIsExcludedWhereTheConditionsDoNotHold)
{
    CRXSuppSrvCtl* pSrvCtl = CRXSuppSrvCtl::GetInstance();
    Register(rxtest::kProductFolder, u"2.1");
    const long long mark = JournalMark();
    EXPECT_EQ(pSrvCtl->ExcludeProcess(), kSuccess) << "a version this program does not know";
    Register(rxtest::kProductFolder, u"2.0");
    FailExports({u"KVBM_SetFlagConfig"});
    EXPECT_EQ(pSrvCtl->ExcludeProcess(), kFailed) << "the exclusion failed";
    FailExports({});
    rxtest::EndService(kServer);
    rxtest::WaitForState(kServer, SERVICE_STOPPED);
    EXPECT_EQ(pSrvCtl->ExcludeProcess(), kNotApplicable) << "the engine's service does not run";
    EXPECT_EQ(ExceptionList(), std::vector<DWORD>{});
    EXPECT_EQ(CalledExports(mark).size(), 9u) << "one exclusion attempted, and torn down";
}
} // namespace
