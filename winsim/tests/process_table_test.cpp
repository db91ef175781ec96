// The machine's process table through OpenProcess, tool-help and psapi.
#include <gtest/gtest.h>

#include <errhandlingapi.h>
#include <processthreadsapi.h>
#include <psapi.h>
#include <synchapi.h>
#include <tlhelp32.h>

#include "process_machine.h"

#include <map>
#include <string>

using winsim::UniqueHandle;

namespace
{
class ProcessTable : public rxtest::ProbeTest
{
};

std::map<DWORD, PROCESSENTRY32W> SnapshotEntries()
{
    std::map<DWORD, PROCESSENTRY32W> entries;
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    EXPECT_NE(snapshot.Get(), INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry))
        entries[entry.th32ProcessID] = entry;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    return entries;
}
} // namespace

TEST_F(ProcessTable, SnapshotAndPsapiShowTheMachinesProcesses)
{
    DWORD pid = 0;
    UniqueHandle child = Start(u"sleep 100000000", &pid);
    ASSERT_TRUE(child);
    auto entries = SnapshotEntries();
    ASSERT_TRUE(entries.count(0) && entries.count(4) && entries.count(pid) && entries.count(GetCurrentProcessId()));
    EXPECT_EQ(std::u16string(entries[0].szExeFile), u"[System Process]");
    EXPECT_EQ(std::u16string(entries[4].szExeFile), u"System");
    EXPECT_EQ(std::u16string(entries[pid].szExeFile), u"probe.exe");
    EXPECT_EQ(entries[pid].th32ParentProcessID, GetCurrentProcessId());
    EXPECT_EQ(sizeof(PROCESSENTRY32W), 568u);

    UniqueHandle opened(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, pid));
    ASSERT_TRUE(opened);
    WCHAR path[MAX_PATH] = {};
    EXPECT_EQ(GetModuleFileNameExW(opened.Get(), nullptr, path, MAX_PATH), 18u);
    EXPECT_EQ(std::u16string(path), rxtest::kProbe);
    WCHAR small[6] = {};
    EXPECT_EQ(K32GetModuleFileNameExW(opened.Get(), nullptr, small, 6), 5u) << "cut and terminated";
    EXPECT_EQ(std::u16string(small), u"C:\\Te");

    DWORD ids[1024];
    DWORD needed = 0;
    ASSERT_TRUE(EnumProcesses(ids, sizeof ids, &needed));
    EXPECT_EQ(std::count(ids, ids + needed / sizeof(DWORD), pid), 1);
    DWORD session = 99;
    ASSERT_TRUE(ProcessIdToSessionId(pid, &session));
    EXPECT_EQ(session, 1u) << "a child runs in its creator's session";

    ASSERT_TRUE(TerminateProcess(child.Get(), 0));
    ExitCodeOf(child);
    EXPECT_EQ(SnapshotEntries().count(pid), 0u) << "an ended process leaves the table";
    EXPECT_EQ(WaitForSingleObject(opened.Get(), 0), WAIT_OBJECT_0) << "its record stays with the handles";
}

TEST_F(ProcessTable, OpenProcessErrorsAndRights)
{
    struct Case
    {
        const char* name;
        DWORD pid;
        DWORD error;
    } cases[] = {
        {"the idle process", 0, ERROR_INVALID_PARAMETER},
        {"System", 4, ERROR_ACCESS_DENIED},
        {"no such process", 0x7ffffff0, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases)
    {
        SetLastError(0);
        EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, c.pid), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    DWORD pid = 0;
    UniqueHandle child = Start(u"sleep 100000000", &pid);
    UniqueHandle waitOnly(OpenProcess(SYNCHRONIZE, FALSE, pid));
    ASSERT_TRUE(waitOnly);
    EXPECT_FALSE(TerminateProcess(waitOnly.Get(), 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeProcess(waitOnly.Get(), &code));
    UniqueHandle terminator(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
    ASSERT_TRUE(TerminateProcess(terminator.Get(), 4));
    EXPECT_EQ(WaitForSingleObject(waitOnly.Get(), INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCodeOf(child), 4u);
}
