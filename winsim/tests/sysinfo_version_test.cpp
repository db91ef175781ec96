#include <sysinfoapi.h>
#include <errhandlingapi.h>
#include <winreg.h>

#include "sysinfo/version_profile.h"
#include "registry_test_support.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
static_assert(sizeof(OSVERSIONINFOW) == 276);
static_assert(sizeof(OSVERSIONINFOEXW) == 284);

// The extended record of the machine's version, or the error of the failed read.
struct ReadBack
{
    BOOL ok;
    DWORD error;
    OSVERSIONINFOEXW ex;
};

ReadBack ReadExtended()
{
    ReadBack r{};
    r.ex.dwOSVersionInfoSize = sizeof r.ex;
    SetLastError(0);
    r.ok = GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&r.ex));
    r.error = GetLastError();
    return r;
}

// Sets or deletes a DWORD under HKLM\Software\WinSim\Faults.
void SetFault(const char16_t* name, DWORD value)
{
    rxtest::Key key;
    ASSERT_EQ(rxtest::Create(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\Faults", key), ERROR_SUCCESS);
    if (value)
        rxtest::SetDword(key.Get(), name, value);
    else
        RegDeleteValueW(key.Get(), name);
}

// Leaves the machine with the default profile and no faults, whatever a test wrote.
class SysinfoMachine : public ::testing::Test
{
protected:
    void TearDown() override
    {
        winsim::sysinfo::WriteMachineVersion(winsim::sysinfo::Profiles().front());
        SetFault(u"GetVersionEx", 0);
        SetFault(u"GetVersionExExtended", 0);
    }
};

TEST_F(SysinfoMachine, EveryProfileReadsBackAsWritten)
{
    for (const auto& profile : winsim::sysinfo::Profiles())
    {
        winsim::sysinfo::WriteMachineVersion(profile);
        ReadBack r = ReadExtended();
        ASSERT_TRUE(r.ok) << profile.name;
        EXPECT_EQ(r.ex.dwMajorVersion, profile.major) << profile.name;
        EXPECT_EQ(r.ex.dwMinorVersion, profile.minor) << profile.name;
        EXPECT_EQ(r.ex.dwBuildNumber, profile.build) << profile.name;
        EXPECT_EQ(std::u16string(r.ex.szCSDVersion), profile.csdVersion) << profile.name;
        EXPECT_EQ(r.ex.wServicePackMajor, profile.servicePackMajor) << profile.name;
        EXPECT_EQ(r.ex.wProductType, profile.productType) << profile.name;
    }
}

TEST_F(SysinfoMachine, FaultSettingsMakeTheReadFail)
{
    OSVERSIONINFOW basic{};
    basic.dwOSVersionInfoSize = sizeof basic;

    SetFault(u"GetVersionExExtended", ERROR_ACCESS_DENIED);
    EXPECT_TRUE(GetVersionExW(&basic)) << "the basic record still reads";
    ReadBack r = ReadExtended();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, DWORD(ERROR_ACCESS_DENIED));

    SetFault(u"GetVersionEx", ERROR_INVALID_FUNCTION);
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(&basic));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
}

TEST(SysinfoVersion, DefaultMachineIsWindows10Workstation)
{
    OSVERSIONINFOEXW ex;
    std::memset(&ex, 0xCC, sizeof ex);
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
    EXPECT_EQ(ex.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(ex.dwMajorVersion, 10u);
    EXPECT_EQ(ex.dwMinorVersion, 0u);
    EXPECT_GE(ex.dwBuildNumber, 17134u);
    EXPECT_EQ(ex.szCSDVersion[0], u'\0');
    EXPECT_EQ(ex.wServicePackMajor, 0);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

    OSVERSIONINFOW basic;
    std::memset(&basic, 0, sizeof basic);
    basic.dwOSVersionInfoSize = sizeof basic;
    ASSERT_TRUE(GetVersionExW(&basic));
    EXPECT_EQ(basic.dwMajorVersion, ex.dwMajorVersion);
    EXPECT_EQ(basic.dwBuildNumber, ex.dwBuildNumber);
}

TEST(SysinfoVersion, OtherRecordSizesAreRefused)
{
    for (DWORD size : {0u, 275u, 277u, 283u, 285u})
    {
        OSVERSIONINFOEXW ex{};
        ex.dwOSVersionInfoSize = size;
        SetLastError(0);
        EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex))) << size;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER)) << size;
        EXPECT_EQ(ex.dwMajorVersion, 0u) << size;
    }
}

TEST(SysinfoVersion, ProfilesAreFoundByNameWithoutCase)
{
    const auto* def = &winsim::sysinfo::Profiles().front();
    EXPECT_EQ(def->name, "win10");
    EXPECT_EQ(winsim::sysinfo::FindProfile("WIN10"), def);
    const auto* xp = winsim::sysinfo::FindProfile("xp");
    ASSERT_NE(xp, nullptr);
    EXPECT_EQ(xp->major, 5u);
    EXPECT_EQ(xp->minor, 1u);
    EXPECT_EQ(xp->servicePackMajor, 3);
    EXPECT_EQ(winsim::sysinfo::FindProfile("win95"), nullptr);
}

TEST(SysinfoSystem, NativeProcessorIsX64)
{
    SYSTEM_INFO info;
    std::memset(&info, 0xCC, sizeof info);
    GetNativeSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(info.dwPageSize, 4096u);
    EXPECT_EQ(info.dwAllocationGranularity, 65536u);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_NE(info.dwActiveProcessorMask, 0u);
}

TEST(SysinfoSystem, NoProcessRunsUnderWow64)
{
    const HANDLE current = reinterpret_cast<HANDLE>(LONG_PTR(-1));
    BOOL wow = TRUE;
    ASSERT_TRUE(IsWow64Process(current, &wow));
    EXPECT_FALSE(wow);

    const struct
    {
        const char* name;
        HANDLE process;
        PBOOL out;
        DWORD error;
    } refused[] = {
        {"no handle", nullptr, &wow, ERROR_INVALID_HANDLE},
        {"not a handle", reinterpret_cast<HANDLE>(0x7770), &wow, ERROR_INVALID_HANDLE},
        {"no answer", current, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : refused)
    {
        SetLastError(0);
        EXPECT_FALSE(IsWow64Process(c.process, c.out)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
}
} // namespace

namespace
{
TEST(SysinfoFolders, SystemAndWindowsFoldersWithTheSizingProtocol)
{
    const struct
    {
        UINT (*get)(LPWSTR, UINT);
        std::u16string folder;
    } cases[] = {{&GetSystemDirectoryW, u"C:\\Windows\\System32"}, {&GetWindowsDirectoryW, u"C:\\Windows"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        const UINT length = static_cast<UINT>(c.folder.size());
        WCHAR buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(c.get(nullptr, 0), length + 1);
        EXPECT_EQ(c.get(buffer, length), length + 1) << "no room for the terminator";
        EXPECT_EQ(buffer[0], u'#') << "nothing copied";
        EXPECT_EQ(c.get(buffer, length + 1), length);
        EXPECT_EQ(std::u16string(buffer), c.folder);
    }
}
} // namespace
