// The product utilities: the string splitters, version strings, the installation folder, the
// user interface's instance tests and the cached filter-manager test.
#include "FltMgrUtil.h"
#include "RX_ResultCodes.h"
#include "RX_Utility.h"
#include "registry_test_support.h"
#include "table_rows.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <winsim/unique_handle.h>

#include <string>
#include <vector>

namespace
{
using namespace RX::Result;
using Tokens = std::vector<std::u16string>;

TEST(Utility, SplittersFollowTheTokenRule)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* delimiters;
        const char16_t* token;
        const char16_t* rest;
        Tokens tokens;
    };
    const Case cases[] = {
        {u"1.2.3", u".", u"1", u"2.3", {u"1", u"2", u"3"}},
        {u"..a..b..", u".", u"a", u"b..", {u"a", u"b"}},
        {u"plain", u".", u"plain", u"", {u"plain"}},
        {u"", u".", u"", u"", {}},
        {u"...", u".", u"", u"", {}},
        {u"a, b;c", u", ;", u"a", u"b;c", {u"a", u"b", u"c"}},
        {u"a.b", u"", u"a.b", u"", {u"a.b"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        std::u16string token = u"old", rest = u"old";
        SplitFirstToken(c.text, token, rest, c.delimiters);
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(rest, c.rest);
        Tokens tokens{u"kept"};
        TokenizeString(c.text, tokens, c.delimiters);
        Tokens expected{u"kept"};
        expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
        EXPECT_EQ(tokens, expected);
    }
}

TEST(Utility, MajorVersionStrings)
{
    struct Case
    {
        const char16_t* version;
        HRESULT result;
        const char16_t* major;
    };
    const Case cases[] = {
        {u"2.0.1234", kSuccess, u"2"}, {u".5", kSuccess, u"5"},   {u"12", kSuccess, u"12"},
        {u"", kEmptyArgument, u""},    {u"...", kEmptyArgument, u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        std::u16string major = u"old";
        EXPECT_EQ(RX::Utility::GetMajorVersionString(c.version, major), c.result);
        EXPECT_EQ(major, c.major);
    }
}

void SetInstalledFolder(const char16_t* folder)
{
    rxtest::Key key;
    ASSERT_EQ(rxtest::Create(HKEY_LOCAL_MACHINE, u"Software\\Korvalenti\\Brindlex", key), ERROR_SUCCESS);
    if (folder)
        rxtest::SetString(key.Get(), u"InstalledFolder", folder);
    else
        RegDeleteValueW(key.Get(), u"InstalledFolder");
}

TEST(Utility, InstalledFolderAsStoredOrEmpty)
{
    EXPECT_EQ(GetInstalledFolder(), u""); // no product key
    SetInstalledFolder(nullptr);
    EXPECT_EQ(GetInstalledFolder(), u""); // key without the value
    SetInstalledFolder(u"C:\\Program Files\\Korvalenti\\Brindlex\\");
    EXPECT_EQ(GetInstalledFolder(), u"C:\\Program Files\\Korvalenti\\Brindlex\\");
    SetInstalledFolder(u"D:\\Brindlex");
    EXPECT_EQ(GetInstalledFolder(), u"D:\\Brindlex");
}

TEST(Utility, SystemDirectory)
{
    DWORD error = 0xFFFF;
    EXPECT_EQ(GetSystemDirectory(&error), u"C:\\Windows\\System32");
    EXPECT_EQ(error, 0u);
}

TEST(Utility, UserInterfaceInstances)
{
    EXPECT_FALSE(IsExistedRxUiInstanceGlobal());
    EXPECT_FALSE(IsExistedRxUiInstanceLocal());
    HANDLE global = CreateMutexW(nullptr, FALSE, u"Global\\ZARO_MUTEX_RXUI");
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(IsExistedRxUiInstanceGlobal());
    EXPECT_FALSE(IsExistedRxUiInstanceLocal());
    CloseHandle(global);
    HANDLE local = CreateMutexW(nullptr, FALSE, u"Local\\ZARO_MUTEX_RXUI_Local");
    ASSERT_NE(local, nullptr);
    EXPECT_FALSE(IsExistedRxUiInstanceGlobal());
    EXPECT_TRUE(IsExistedRxUiInstanceLocal());
    CloseHandle(local);
    EXPECT_FALSE(IsExistedRxUiInstanceLocal());
}

// The filter manager's DACL replaced by the SDDL text for as long as the object lives.
class FilterManagerDacl
{
public:
    explicit FilterManagerDacl(const char16_t* sddl)
    {
        m_manager.Reset(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
        m_service.Reset(OpenServiceW(m_manager.Get(), u"fltmgr", READ_CONTROL | WRITE_DAC));
        DWORD needed = 0;
        QueryServiceObjectSecurity(m_service.Get(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
        m_saved.resize(needed);
        QueryServiceObjectSecurity(m_service.Get(), DACL_SECURITY_INFORMATION, m_saved.data(), needed, &needed);
        PSECURITY_DESCRIPTOR replaced = nullptr;
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &replaced, nullptr);
        SetServiceObjectSecurity(m_service.Get(), DACL_SECURITY_INFORMATION, replaced);
        LocalFree(replaced);
    }
    ~FilterManagerDacl()
    {
        SetServiceObjectSecurity(m_service.Get(), DACL_SECURITY_INFORMATION, m_saved.data());
    }
    FilterManagerDacl(const FilterManagerDacl&) = delete;
    FilterManagerDacl& operator=(const FilterManagerDacl&) = delete;

private:
    winsim::UniqueScHandle m_manager; // closed after the service
    winsim::UniqueScHandle m_service;
    std::vector<BYTE> m_saved;
};

void AddFilterManager()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = CreateServiceW(manager, u"FltMgr", nullptr, SERVICE_ALL_ACCESS, SERVICE_FILE_SYSTEM_DRIVER,
                                       SERVICE_BOOT_START, SERVICE_ERROR_CRITICAL,
                                       u"\\SystemRoot\\System32\\drivers\\fltmgr.sys", nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

void RemoveFilterManager()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceW(manager, u"fltmgr", DELETE);
    ASSERT_TRUE(DeleteServiceW(service));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

// One test, since the answer is kept for the rest of the process: a manager that cannot
// answer is asked again, a definite answer is kept.
TEST(Utility, FilterManagerIsAskedUntilTheAnswerIsKnown)
{
    EXPECT_EQ(IsFilterManagerAvailable(nullptr), kEmptyArgument);
    AddFilterManager();
    bool available = true;
    {
        FilterManagerDacl denied(u"D:");
        EXPECT_EQ(IsFilterManagerAvailable(&available), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
        EXPECT_FALSE(available);
        available = true;
        EXPECT_EQ(RX::Utility::IsFilterManagerAvailable(&available), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
        EXPECT_FALSE(available);
    }
    RemoveFilterManager();
    EXPECT_EQ(IsFilterManagerAvailable(&available), kSuccess);
    EXPECT_FALSE(available);
    AddFilterManager(); // not asked again: the absence is kept
    available = true;
    EXPECT_EQ(RX::Utility::IsFilterManagerAvailable(&available), kSuccess);
    EXPECT_FALSE(available);
}
} // namespace
