// The case-sensitivity test of a folder: the walk from the deepest directory up to the drive
// root, over the machine's per-directory flags and the statuses its setting makes the file
// system answer.
#include "RX_CaseSensitive.h"
#include "RX_LibraryNtDll.h"
#include "RX_ResultCodes.h"

#include "winsim/testing.h"
#include "winsim/unique_handle.h"
#include "probe.h"
#include "recorded_debug_log.h"
#include "test_accounts.h"
#include "registry_test_support.h"
#include "table_rows.h"

#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace RX::Result;

constexpr DWORD kStatusNotImplemented = 0xC0000002;
constexpr DWORD kStatusNotSupported = 0xC00000BB;
constexpr DWORD kStatusAccessDenied = 0xC0000022;
constexpr char16_t kProbe[] = u"C:\\Tests\\probe.exe";

class CaseSensitive : public ::testing::Test
{
protected:
    // Each test starts from directories without the flags and statuses of the tests before it,
    // in a process that has not met a file system without the question.
    void SetUp() override
    {
        RX::Utility::ForgetCaseSensitiveNotSupported();
        rxtest::RemoveTree(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\CaseSensitiveStatus");
        winsim::testing::SetCaseSensitive(u"C:\\", false);
        for (const char16_t* dir : {u"C:\\Root", u"C:\\Root\\Dir", u"C:\\Root\\Dir\\Sub"})
        {
            ASSERT_TRUE(CreateDirectoryW(dir, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << rxtest::Shown(dir);
            winsim::testing::SetCaseSensitive(dir, false);
        }
    }

    // The file system answers the directory's queries with the status.
    static void AnswerWith(const std::u16string& directory, DWORD status)
    {
        ASSERT_EQ(rxtest::PutDword(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\CaseSensitiveStatus", directory, status),
                  ERROR_SUCCESS);
    }

    static HRESULT Check(const std::u16string& path, bool& caseSensitive)
    {
        caseSensitive = true; // must be cleared
        return RX::Utility::CheckCaseSensitive(path, &caseSensitive, 0);
    }
};

TEST_F(CaseSensitive, WalksUpToTheDriveRoot)
{
    struct Case
    {
        const char16_t* name;
        std::vector<std::u16string> flagged;
        std::u16string path;
        bool caseSensitive;
    };
    const Case cases[] = {
        {u"nothing flagged", {}, u"C:\\Root\\Dir\\Sub\\", false},
        {u"the deepest", {u"C:\\Root\\Dir\\Sub"}, u"C:\\Root\\Dir\\Sub\\", true},
        {u"a parent", {u"C:\\Root"}, u"C:\\Root\\Dir\\Sub\\", true},
        {u"the drive root", {u"C:\\"}, u"C:\\Root\\Dir\\Sub\\", true},
        {u"no trailing separator starts one up", {u"C:\\Root\\Dir\\Sub"}, u"C:\\Root\\Dir\\Sub", false},
        {u"a missing folder is judged by its parents", {u"C:\\Root\\Dir"}, u"C:\\Root\\Dir\\Missing\\Deeper\\", true},
        {u"'/' separates as '\\' does: a parent", {u"C:\\Root"}, u"C:\\Root/Dir/Sub/", true},
        {u"both separators mixed", {u"C:\\Root\\Dir"}, u"C:/Root\\Dir/Sub\\", true},
        {u"'/' finds the deepest directory", {u"C:\\Root\\Dir\\Sub"}, u"C:\\Root/Dir/Sub/", true},
        {u"no separator", {u"C:\\"}, u"Root", false},
        {u"separators only at 0 and 1", {u"C:\\"}, u"\\\\Root", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        for (const auto& dir : c.flagged)
            winsim::testing::SetCaseSensitive(dir, true);
        bool caseSensitive = false;
        EXPECT_EQ(Check(c.path, caseSensitive), kSuccess);
        EXPECT_EQ(caseSensitive, c.caseSensitive);
        for (const auto& dir : c.flagged)
            winsim::testing::SetCaseSensitive(dir, false);
    }
}

TEST_F(CaseSensitive, KeepsTheFirstFailureUnlessAParentAnswersYes)
{
    AnswerWith(u"C:\\Root\\Dir\\Sub", kStatusNotSupported);
    AnswerWith(u"C:\\Root\\Dir", kStatusAccessDenied);
    bool caseSensitive = false;
    EXPECT_EQ(Check(u"C:\\Root\\Dir\\Sub\\", caseSensitive), kUnsupported);
    EXPECT_FALSE(caseSensitive);
    EXPECT_EQ(Check(u"C:\\Root\\Dir\\", caseSensitive), kFailed) << "any other failing status";

    winsim::testing::SetCaseSensitive(u"C:\\Root", true);
    EXPECT_EQ(Check(u"C:\\Root\\Dir\\Sub\\", caseSensitive), kSuccess) << "the walk goes on past failures";
    EXPECT_TRUE(caseSensitive);
}

TEST_F(CaseSensitive, AnOpenFailureIsRecorded)
{
    bool caseSensitive = false;
    EXPECT_EQ(Check(u"C:\\Root\\Dir\\Sub\\<bad>\\", caseSensitive), HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
    EXPECT_FALSE(caseSensitive);
}

TEST_F(CaseSensitive, TracesItsCallAndTheWindowsErrorOfAFailedOpen)
{
    rxtest::RecordedDebugLog log("CaseSensitiveLog");
    ASSERT_TRUE(log.Recording());
    bool caseSensitive = false;
    EXPECT_EQ(Check(u"C:\\Root\\Dir\\Sub\\<bad>\\", caseSensitive), HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
    EXPECT_EQ(log.Lines(u"!!! <RXMdCt> *** RX::Utility::CheckCaseSensitive() - CreateFile() failed. "
                        u"[0x0000007b][C:\\Root\\Dir\\Sub\\<bad>\\] - ")
                  .size(),
              1u);
    const auto lines = log.Lines(u"RX::Utility::CheckCaseSensitive()");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find(u".w. <RXMdCt> [Enter] RX::Utility::CheckCaseSensitive()... - "), std::u16string::npos)
        << rxtest::Shown(lines.front());
    EXPECT_NE(lines.back().find(u".w. <RXMdCt> [Leave] RX::Utility::CheckCaseSensitive()... [0x8007007b] - "),
              std::u16string::npos)
        << rxtest::Shown(lines.back());
}

TEST_F(CaseSensitive, AFileSystemWithoutTheQuestionIsNeverAskedAgain)
{
    AnswerWith(u"C:\\Root\\Dir", kStatusNotImplemented);
    winsim::testing::SetCaseSensitive(u"C:\\Root", true);
    bool caseSensitive = false;
    EXPECT_EQ(Check(u"C:\\Root\\Dir\\", caseSensitive), kSuccess);
    EXPECT_FALSE(caseSensitive) << "the walk ends at the directory that does not know the question";
    EXPECT_EQ(Check(u"C:\\Root\\", caseSensitive), kSuccess);
    EXPECT_FALSE(caseSensitive) << "and later calls do not ask at all";
}

TEST_F(CaseSensitive, AFolderOnlyTheGivenProcessesUserMayOpenIsAskedAsThatUser)
{
    // C:\Private opens for "visitor" only; this process runs as the machine's first user.
    const std::u16string visitor = u"S-1-5-21-4-4-4-1500";
    rxtest::AddUser(u"visitor", visitor, {u"Users"});
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW((u"D:P(A;OICI;FA;;;" + visitor + u")").c_str(),
                                                                     SDDL_REVISION_1, &sd, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, sd, FALSE};
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Private", &attributes));
    LocalFree(sd);
    winsim::testing::SetCaseSensitive(u"C:\\Private", true);

    ASSERT_TRUE(rxtest::InstallProbe(kProbe));
    HANDLE process = nullptr;
    DWORD pid = 0;
    ASSERT_EQ(winsim::testing::StartAsUser(u"visitor", u"\"" + std::u16string(kProbe) + u"\" sleep 100000000",
                                           process, pid),
              static_cast<DWORD>(ERROR_SUCCESS));
    winsim::UniqueHandle child(process);
    // Opening another user's process for its token takes the debug privilege, as the service has.
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    TOKEN_PRIVILEGES debug{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
    ASSERT_TRUE(LookupPrivilegeValueW(nullptr, u"SeDebugPrivilege", &debug.Privileges[0].Luid));
    ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &debug, 0, nullptr, nullptr));
    CloseHandle(token);

    bool caseSensitive = true;
    EXPECT_EQ(RX::Utility::CheckCaseSensitive(u"C:\\Private\\", &caseSensitive, 0),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(caseSensitive) << "without a process to act for, the folder stays closed";
    EXPECT_EQ(RX::Utility::CheckCaseSensitive(u"C:\\Private\\", &caseSensitive, pid), kSuccess);
    EXPECT_TRUE(caseSensitive) << "opened as the process's user";
    ::TerminateProcess(child.Get(), 0);
}

TEST(NtdllLibrary, OneBoundInstancePerProcess)
{
    RX::Library::Ntdll* ntdll = RX::Library::Ntdll::Instance();
    ASSERT_NE(ntdll, nullptr);
    EXPECT_EQ(RX::Library::Ntdll::Instance(), ntdll);
    EXPECT_TRUE(ntdll->IsInitialized());
    EXPECT_NE(ntdll->m_pfnRtlInitUnicodeString, nullptr);
    EXPECT_NE(ntdll->m_pfnNtSetInformationFile, nullptr);
    DWORD error = 0;
    EXPECT_FALSE(ntdll->Initialize(&error));
    EXPECT_EQ(error, 5010u) << "already initialised";
}
} // namespace
