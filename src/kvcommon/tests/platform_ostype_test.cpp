#include "KvComn_Platform.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
using KvCommon::Platform::OsVersion;

constexpr size_t kCodes = 34; // 32 classes and two codes beyond them

// "4,6,19-24" -> the set of codes that must answer true.
std::bitset<kCodes> Codes(const std::string& list)
{
    std::bitset<kCodes> bits;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
    {
        auto dash = item.find('-');
        size_t first = std::stoul(item.substr(0, dash));
        size_t last = dash == std::string::npos ? first : std::stoul(item.substr(dash + 1));
        for (size_t c = first; c <= last; ++c)
            bits.set(c);
    }
    return bits;
}

struct Row
{
    const char* system;
    OsVersion version; // platform, major, minor, build, service pack, product type
    bool native64Bit;
    const char* trueCodes;
};

const Row kRows[] = {
    {"Windows 98", {1, 4, 10, 1998, 0, 0}, false, "1"},
    {"Windows Me", {1, 4, 90, 3000, 0, 0}, false, "0,1"},
    {"NT 4.0", {2, 4, 0, 1381, 6, 1}, false, "19"},
    {"Windows 2000", {2, 5, 0, 2195, 4, 1}, false, "2,19,20"},
    {"XP", {2, 5, 1, 2600, 0, 1}, false, "4,6,19-21"},
    {"XP SP1", {2, 5, 1, 2600, 1, 1}, false, "4,6,19-22"},
    {"XP SP2", {2, 5, 1, 2600, 2, 1}, false, "4,6,19-23"},
    {"XP SP3", {2, 5, 1, 2600, 3, 1}, false, "4,6,19-24"},
    {"XP x64", {2, 5, 2, 3790, 0, 1}, true, "5,6,19-24"},
    {"Server 2003", {2, 5, 2, 3790, 2, 3}, false, "3,19-24"},
    {"Vista x86", {2, 6, 0, 6000, 0, 1}, false, "7,9,19-25"},
    {"Vista SP1 x64", {2, 6, 0, 6001, 1, 1}, true, "8,9,19-26"},
    {"Vista SP2 x64", {2, 6, 0, 6002, 2, 1}, true, "8,9,19-27"},
    {"7 x86", {2, 6, 1, 7600, 0, 1}, false, "10,12,19-28"},
    {"7 SP1 x64", {2, 6, 1, 7601, 1, 1}, true, "11,12,19-28"},
    {"8 x86", {2, 6, 2, 9200, 0, 1}, false, "13,15,19-29"},
    {"8.1 x64", {2, 6, 3, 9600, 0, 1}, true, "14,15,19-29"},
    {"10 1709 x64", {2, 10, 0, 16299, 0, 1}, true, "17-30"},
    {"10 1803 x86", {2, 10, 0, 17134, 0, 1}, false, "16,18-31"},
    {"10 1803 x64", {2, 10, 0, 17134, 0, 1}, true, "17-31"},
    {"Server 2019", {2, 10, 0, 17763, 0, 3}, true, "17-31"},
    {"10.1", {2, 10, 1, 0, 0, 1}, true, "17-31"},
    {"11.0", {2, 11, 0, 0, 0, 1}, true, "19-31"},
};

TEST(PlatformOsType, EveryCodeAgainstTheVersionTable)
{
    for (const Row& row : kRows)
    {
        const auto expected = Codes(row.trueCodes);
        for (DWORD code = 0; code < kCodes; ++code)
            EXPECT_EQ(KvCommon::Platform::IsOsType(code, row.version, row.native64Bit), expected[code])
                << row.system << ", code " << code;
    }
}

TEST(PlatformOsType, RunningMachineIsWindows10OnX64)
{
    EXPECT_TRUE(KvCommon::Platform::IsNative64Bit());
    const auto expected = Codes("17-31");
    for (DWORD code = 0; code < kCodes; ++code)
        EXPECT_EQ(KvCommon::Platform::CheckOsType(code), expected[code]) << "code " << code;
    EXPECT_FALSE(KvCommon::Platform::HasOsError());
    EXPECT_EQ(KvCommon::Platform::GetLastOsError(), 0u);
}
// Sets (or, with 0, deletes) a fault switch of the machine.
void SetFault(const char16_t* name, DWORD value)
{
    rxtest::Key key;
    if (rxtest::Create(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\Faults", key) != ERROR_SUCCESS)
        return;
    if (value)
        rxtest::SetDword(key.Get(), name, value);
    else
        RegDeleteValueW(key.Get(), name);
}

// In a process of its own, since the version data is read once per process: with the fault
// set, no code answers true and the kept error is the fault's.
void ExpectEveryCodeFalseUnder(const char16_t* fault, DWORD error)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetFault(fault, error);
            bool anyTrue = false;
            for (DWORD code = 0; code < kCodes; ++code)
                anyTrue = KvCommon::Platform::CheckOsType(code) || anyTrue;
            const bool kept = KvCommon::Platform::HasOsError() && KvCommon::Platform::GetLastOsError() == error;
            SetFault(fault, 0);
            std::exit(!anyTrue && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PlatformOsType, NoClassAnswersAfterTheBasicRecordFailed)
{
    ExpectEveryCodeFalseUnder(u"GetVersionEx", ERROR_ACCESS_DENIED);
}

TEST(PlatformOsType, NoClassAnswersAfterOnlyTheExtendedRecordFailed)
{
    ExpectEveryCodeFalseUnder(u"GetVersionExExtended", ERROR_INVALID_FUNCTION);
}
} // namespace
