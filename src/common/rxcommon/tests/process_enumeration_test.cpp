// The process list, image paths in Win32 form, and forced termination by id and by path.
#include "EnumProcess.h"
#include "ProcessUtility.h"
#include "RX_ResultCodes.h"

#include "winsim/testing.h"
#include "winsim/unique_handle.h"
#include "probe.h"
#include "test_accounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using RX::Process::ProcessInfo;
using winsim::UniqueHandle;

namespace
{
constexpr char16_t kProbe[] = u"C:\\Tests\\probe.exe";
constexpr char16_t kNtvdm[] = u"C:\\Tests\\NTVDM.EXE";

class ProcessEnumeration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rxtest::InstallProbe(kProbe));
        ASSERT_TRUE(rxtest::InstallProbe(kNtvdm));
    }

    void TearDown() override
    {
        for (auto& child : m_children)
            ::TerminateProcess(child.Get(), 1);
    }

    // Starts a copy of the probe that sleeps until it is ended; its pid.
    DWORD StartSleeper(const char16_t* image)
    {
        std::u16string line = u"\"" + std::u16string(image) + u"\" sleep 100000000";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        EXPECT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &info));
        ::CloseHandle(info.hThread);
        m_children.emplace_back(info.hProcess);
        return info.dwProcessId;
    }

    // The exit code of a started child once it ended, or STILL_ACTIVE while it runs.
    static DWORD ExitCodeOf(const UniqueHandle& child, DWORD wait)
    {
        ::WaitForSingleObject(child.Get(), wait);
        DWORD code = 0;
        EXPECT_TRUE(::GetExitCodeProcess(child.Get(), &code));
        return code;
    }

    std::vector<UniqueHandle> m_children;
};

const ProcessInfo* Find(const std::vector<ProcessInfo>& list, DWORD pid)
{
    auto it =
        std::find_if(list.begin(), list.end(), [pid](const ProcessInfo& p) { return p.dwProcessId == pid; });
    return it == list.end() ? nullptr : &*it;
}
} // namespace

TEST(ProcessImagePath, NormalizedToWin32Form)
{
    struct Case
    {
        const char16_t* path;
        const char16_t* normalized;
    } cases[] = {
        {u"", u""},
        {u"\\??\\D:\\App\\a.exe", u"D:\\App\\a.exe"},
        {u"\\SystemRoot\\System32\\b.exe", u"C:\\Windows\\System32\\b.exe"},
        {u"\\systemROOT\\System32\\b.exe", u"C:\\Windows\\System32\\b.exe"},
        {u"\\??\\\\SystemRoot\\c.exe", u"C:\\Windows\\c.exe"},
        {u"\\SystemRootX\\d.exe", u"\\SystemRootX\\d.exe"},
        {u"C:\\Program Files\\e.exe", u"C:\\Program Files\\e.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeImagePath(c.path), c.normalized) << std::u16string(c.path).size();
}

TEST_F(ProcessEnumeration, ListsTheMachinesProcessesWithOrWithoutPaths)
{
    const DWORD child = StartSleeper(kProbe);
    std::vector<ProcessInfo> withPaths, withoutPaths;
    ASSERT_EQ(RX::Process::CreateProcessList(withPaths, false, true), RX::Result::kSuccess);
    ASSERT_EQ(RX::Process::CreateProcessList(withoutPaths, false, false), RX::Result::kSuccess);

    for (const auto* list : {&withPaths, &withoutPaths})
    {
        SCOPED_TRACE(list == &withPaths ? "with paths" : "without paths");
        for (const auto& p : *list)
            EXPECT_TRUE(p.strName != u"System" && p.strName != u"[System Process]") << "skipped";
        const ProcessInfo* probe = Find(*list, child);
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->strName, u"probe.exe");
        EXPECT_EQ(probe->dwParentProcessId, ::GetCurrentProcessId());
        EXPECT_FALSE(probe->b16BitTask);
    }
    EXPECT_EQ(Find(withPaths, child)->strImagePath, kProbe);
    EXPECT_EQ(Find(withoutPaths, child)->strImagePath, u"");

    std::vector<ProcessInfo> appended = withoutPaths;
    ASSERT_EQ(RX::Process::CreateProcessList(appended, false, false), RX::Result::kSuccess);
    EXPECT_GE(appended.size(), 2 * withoutPaths.size()) << "the list is appended to";
}

TEST_F(ProcessEnumeration, AProcessWhosePathCannotBeReadIsLeftOut)
{
    const DWORD child = StartSleeper(kProbe);
    std::vector<ProcessInfo> list;
    {
        rxtest::ActAs visitor(u"visitor");
        ASSERT_TRUE(visitor.Ok());
        ASSERT_EQ(RX::Process::CreateProcessList(list, false, true), RX::Result::kSuccess);
    }
    EXPECT_EQ(Find(list, child), nullptr) << "another user's process";
    list.clear();
    ASSERT_EQ(RX::Process::CreateProcessList(list, false, false), RX::Result::kSuccess);
    EXPECT_NE(Find(list, child), nullptr) << "without paths nothing needs opening";
}

TEST_F(ProcessEnumeration, SixteenBitTasksNeedTheNtvdmLibrary)
{
    // 64-bit Windows has no "vdmdbg.dll": the NTVDM process keeps its own record and the list
    // does not fail.
    const DWORD ntvdm = StartSleeper(kNtvdm);
    std::vector<ProcessInfo> list;
    ASSERT_EQ(RX::Process::CreateProcessList(list, true, true), RX::Result::kSuccess);
    ASSERT_NE(Find(list, ntvdm), nullptr);
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), [](const ProcessInfo& p) { return p.b16BitTask; }));

    // The task walk's callback appends one task record per call.
    std::vector<ProcessInfo> tasks;
    char module[] = "KRNL386", file[] = "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE";
    EXPECT_EQ(CEnumProcess::Enum16(1, 2, 3, module, file, reinterpret_cast<LPARAM>(&tasks)), FALSE);
    EXPECT_EQ(CEnumProcess::Enum16(1, 2, 3, module, file, reinterpret_cast<LPARAM>(&tasks)), FALSE);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[1].dwProcessId, 0u);
    EXPECT_EQ(tasks[1].strName, u"KRNL386");
    EXPECT_EQ(tasks[1].strImagePath, u"C:\\WINDOWS\\SYSTEM\\KRNL386.EXE");
    EXPECT_TRUE(tasks[1].b16BitTask);
    EXPECT_EQ(CEnumProcess::Enum16(1, 2, 3, module, file, 0), TRUE) << "no list stops the walk";
}

TEST_F(ProcessEnumeration, TerminationByPath)
{
    StartSleeper(kProbe);
    StartSleeper(kProbe);
    StartSleeper(kNtvdm);
    EXPECT_EQ(RX::Process::ForceTerminateByPath(std::vector<RX::Process::PathEntry>{}),
              RX::Result::kEmptyArgument);
    EXPECT_EQ(RX::Process::ForceTerminateByPath({u"C:\\Tests\\none.exe", 1}), RX::Result::kNothingFound);
    EXPECT_EQ(ExitCodeOf(m_children[0], 0), STILL_ACTIVE) << "nothing was terminated";

    std::vector<RX::Process::PathEntry> paths{{u"C:\\Tests\\none.exe", 1}, {u"c:\\tests\\PROBE.exe", 0x1234}};
    EXPECT_EQ(RX::Process::ForceTerminateByPath(paths), RX::Result::kSuccess);
    EXPECT_EQ(ExitCodeOf(m_children[0], INFINITE), 0x1234u) << "both processes of the image";
    EXPECT_EQ(ExitCodeOf(m_children[1], INFINITE), 0x1234u);
    EXPECT_EQ(ExitCodeOf(m_children[2], 0), STILL_ACTIVE) << "another image";
}

TEST_F(ProcessEnumeration, TerminationByPidTriesEveryEntry)
{
    const DWORD child = StartSleeper(kProbe);
    EXPECT_EQ(RX::Process::ForceTerminateByPid({}), RX::Result::kEmptyArgument);
    std::vector<RX::Process::PidEntry> pids{{0x7FFFFFF0, 1}, {child, 0xC0000005}};
    EXPECT_EQ(RX::Process::ForceTerminateByPid(pids), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER))
        << "the first failure";
    EXPECT_EQ(ExitCodeOf(m_children[0], INFINITE), 0xC0000005u) << "the second entry was still terminated";
}

TEST_F(ProcessEnumeration, TheDebugPrivilegeReachesAnotherUsersProcess)
{
    HANDLE process = nullptr;
    DWORD pid = 0;
    ASSERT_EQ(winsim::testing::StartAsUser(u"visitor", u"\"" + std::u16string(kProbe) + u"\" sleep 100000000",
                                           process, pid),
              static_cast<DWORD>(ERROR_SUCCESS));
    m_children.emplace_back(process);

    EXPECT_EQ(::OpenProcess(PROCESS_TERMINATE, FALSE, pid), nullptr) << "another user's process";
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RX::Process::ForceTerminateByPath({kProbe, 7}), RX::Result::kSuccess);
    EXPECT_EQ(ExitCodeOf(m_children[0], INFINITE), 7u);
    HANDLE token = nullptr;
    EXPECT_FALSE(::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) << "the privilege was undone";
}
