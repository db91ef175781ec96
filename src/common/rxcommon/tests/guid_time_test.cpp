// GUID text forms, the product's time text, the traced FILETIME conversion and the store of
// a FILETIME.
#include "Guid.h"
#include "TimeUtility.h"
#include "registry_test_support.h"

#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace
{
constexpr char16_t kKnown[] = u"{A520A1A4-1780-4FF6-BD18-167343C5AF16}";
constexpr GUID kKnownGuid = {0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};

ULONGLONG QueryQword(const char16_t* path, const char16_t* name)
{
    ULONGLONG value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    rxtest::Key key;
    EXPECT_EQ(rxtest::Open(HKEY_LOCAL_MACHINE, path, key, KEY_QUERY_VALUE), 0);
    EXPECT_EQ(RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), 0);
    EXPECT_EQ(type, static_cast<DWORD>(REG_QWORD));
    return value;
}

ULONGLONG Now()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

TEST(Guid, TextForms)
{
    CGuid empty;
    EXPECT_TRUE(*empty.GetGuid() == GUID_NULL);
    EXPECT_EQ(empty.GetString(), u"{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(GuidToString(kKnownGuid), kKnown);
    std::u16string text;
    EXPECT_TRUE(CGuid::ToString(&kKnownGuid, text));
    EXPECT_EQ(text, kKnown);

    struct Case
    {
        const char* name;
        const char16_t* text;
        bool accepted;
    };
    const Case cases[] = {
        {"braced", kKnown, true},
        {"lower case", u"{a520a1a4-1780-4ff6-bd18-167343c5af16}", true},
        {"without braces", u"A520A1A4-1780-4FF6-BD18-167343C5AF16", false},
        {"empty", u"", false},
        {"null", nullptr, false},
    };
    for (const auto& c : cases)
    {
        GUID guid = GUID_NULL;
        EXPECT_EQ(CGuid::FromString(c.text, guid), c.accepted) << c.name;
        EXPECT_TRUE(guid == (c.accepted ? kKnownGuid : GUID_NULL)) << c.name;
    }
}

TEST(Guid, GenerateDrawsANewGuidOrKeepsTheOld)
{
    CGuid guid;
    ASSERT_EQ(guid.Generate(), S_OK);
    EXPECT_FALSE(*guid.GetGuid() == GUID_NULL);
    GUID back = GUID_NULL;
    EXPECT_TRUE(CGuid::FromString(guid.GetString().c_str(), back));
    EXPECT_TRUE(back == *guid.GetGuid());

    const GUID before = *guid.GetGuid();
    std::thread([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(guid.Generate(), RPC_E_CHANGED_MODE);
        CoUninitialize();
    }).join();
    EXPECT_TRUE(*guid.GetGuid() == before);
}

TEST(TimeUtility, KnownFileTimeToItsText)
{
    const FILETIME known = {static_cast<DWORD>(131964411090420000ull), static_cast<DWORD>(131964411090420000ull >> 32)};
    SYSTEMTIME time{};
    ASSERT_EQ(FileTimeToSystemTime(known, time), S_OK);
    EXPECT_EQ(time.wDayOfWeek, 4);
    EXPECT_EQ(CreateTimeString(time), u"07/03/2019 14:05:09.042");

    SYSTEMTIME zeroed;
    zeroed.wYear = 1999;
    const FILETIME topBit = {0, 0x80000000u};
    EXPECT_EQ(FileTimeToSystemTime(topBit, zeroed), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
    const SYSTEMTIME zero{};
    EXPECT_EQ(std::memcmp(&zeroed, &zero, sizeof zero), 0);
}

TEST(TimeUtility, StoreFileTime)
{
    const char16_t* path = u"Software\\TimeUtilityTest";
    DWORD error = 99;
    const FILETIME given = {0x89ABCDEF, 0x01234567};
    EXPECT_TRUE(StoreFileTime(HKEY_LOCAL_MACHINE, path, u"Given", given, 0, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(QueryQword(path, u"Given"), 0x0123456789ABCDEFull);

    const ULONGLONG before = Now();
    EXPECT_TRUE(StoreFileTime(HKEY_LOCAL_MACHINE, path, u"Zero", FILETIME{}, 0));
    const ULONGLONG stored = QueryQword(path, u"Zero");
    EXPECT_GE(stored, before);
    EXPECT_LE(stored, Now());

    error = 0;
    EXPECT_FALSE(StoreFileTime(nullptr, path, u"NoRoot", given, 0, &error));
    EXPECT_NE(error, 0u);
}
} // namespace
