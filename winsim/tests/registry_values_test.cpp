// Values of the simulated registry: exact bytes and types, the size protocol of
// RegQueryValueExW and RegEnumValueW, names without case, creation order.
#include "registry_test_support.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace rxtest;

TEST(RegistryValues, EveryTypeKeepsItsExactBytes)
{
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\ValuesTypes", key), ERROR_SUCCESS);
    struct Case
    {
        const char16_t* name;
        DWORD type;
        std::string bytes;
    };
    const Case cases[] = {
        {u"sz", REG_SZ, Utf16Bytes(std::u16string(u"text\0", 5))},
        {u"sz without terminator", REG_SZ, Utf16Bytes(u"ab")},
        {u"expand", REG_EXPAND_SZ, Utf16Bytes(std::u16string(u"%SystemRoot%\\x\0", 15))},
        {u"multi", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0bc\0\0", 6))},
        {u"dword", REG_DWORD, std::string("\x01\x02\x03\x04", 4)},
        {u"qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {u"binary", REG_BINARY, std::string("\x00\xff\x00\x7f", 4)},
        {u"empty binary", REG_BINARY, std::string()},
        {u"none", REG_NONE, std::string("\x01", 1)},
        {u"odd type", 0x12345, std::string("xyz")},
        {u"", REG_SZ, Utf16Bytes(std::u16string(u"default\0", 8))},
    };
    for (const auto& c : cases)
        ASSERT_EQ(SetBytes(key.Get(), c.name, c.type, c.bytes), ERROR_SUCCESS);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        DWORD type = 0;
        LSTATUS rc = 0;
        EXPECT_EQ(Get(key.Get(), c.name, &type, &rc), c.bytes);
        EXPECT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
    }
    // A null name is the default value.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key.Get(), nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 16u);
}

TEST(RegistryValues, QuerySizeProtocol)
{
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\ValuesSizes", key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key.Get(), u"Text", u"abc"), ERROR_SUCCESS); // 8 bytes

    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key.Get(), u"Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(type, REG_SZ);

    // Too small: 234 with the needed size and the type; the DWORD-sized read of a string.
    BYTE small[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    size = 4;
    type = 0;
    EXPECT_EQ(RegQueryValueExW(key.Get(), u"Text", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(type, REG_SZ);

    // A larger buffer gets the bytes and the stored size, nothing appended.
    BYTE large[16];
    std::fill(std::begin(large), std::end(large), 0xEE);
    size = sizeof large;
    EXPECT_EQ(RegQueryValueExW(key.Get(), u"Text", nullptr, nullptr, large, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(large[8], 0xEE);

    // Missing values: a size-only query reports 0 bytes, a query with a buffer leaves the size.
    size = 99;
    EXPECT_EQ(RegQueryValueExW(key.Get(), u"Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(size, 0u);
    size = sizeof large;
    EXPECT_EQ(RegQueryValueExW(key.Get(), u"Missing", nullptr, nullptr, large, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(size, sizeof large);

    // One DWORD for the type and the size: the size is read before the type lands on it.
    ASSERT_EQ(SetBytes(key.Get(), u"BIN32", REG_BINARY, std::string(4, 'b')), ERROR_SUCCESS);
    DWORD shared = 4;
    EXPECT_EQ(RegQueryValueExW(key.Get(), u"BIN32", nullptr, &shared, large, &shared), ERROR_SUCCESS);

    // Bad arguments.
    EXPECT_EQ(RegQueryValueExW(key.Get(), u"Text", nullptr, nullptr, large, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key.Get(), u"Text", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key.Get(), u"Null", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
}

TEST(RegistryValues, NamesWithoutCaseAndCreationOrder)
{
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\ValuesOrder", key), ERROR_SUCCESS);
    for (const char16_t* name : {u"Zeta", u"alpha", u"Mid"})
        ASSERT_EQ(SetDword(key.Get(), name, 1), ERROR_SUCCESS) << rxtest::Shown(name);
    // Replacing a value keeps its name's case and its place.
    ASSERT_EQ(SetString(key.Get(), u"ZETA", u"now a string"), ERROR_SUCCESS);
    DWORD type = 0;
    Get(key.Get(), u"zeta", &type);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(ValueNames(key.Get()), (std::vector<std::u16string>{u"Zeta", u"alpha", u"Mid"}));

    EXPECT_EQ(RegDeleteValueW(key.Get(), u"ALPHA"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key.Get(), u"alpha"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(SetDword(key.Get(), u"alpha", 2), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key.Get()), (std::vector<std::u16string>{u"Zeta", u"Mid", u"alpha"}));
}

TEST(RegistryValues, EnumerationSizeProtocol)
{
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\ValuesEnum", key), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(key.Get(), u"Data", REG_BINARY, "123456"), ERROR_SUCCESS);

    WCHAR name[8];
    DWORD nameSize = 4, type = 0, dataSize = 0;
    EXPECT_EQ(RegEnumValueW(key.Get(), 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    nameSize = 8;
    EXPECT_EQ(RegEnumValueW(key.Get(), 0, name, &nameSize, nullptr, &type, nullptr, &dataSize),
              ERROR_SUCCESS);
    EXPECT_EQ(nameSize, 4u);
    EXPECT_EQ(std::u16string(name), u"Data");
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(dataSize, 6u);

    BYTE data[4];
    nameSize = 8;
    dataSize = sizeof data;
    EXPECT_EQ(RegEnumValueW(key.Get(), 0, name, &nameSize, nullptr, nullptr, data, &dataSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 6u);
    nameSize = 8;
    EXPECT_EQ(RegEnumValueW(key.Get(), 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    // Both buffers too small: 234 with the type and the size the data needs.
    ASSERT_EQ(SetString(key.Get(), u"Test", u"foobar"), ERROR_SUCCESS);
    nameSize = 2;
    dataSize = 2;
    type = 0;
    EXPECT_EQ(RegEnumValueW(key.Get(), 1, name, &nameSize, nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(dataSize, 14u);
}

TEST(RegistryValues, InfoOfAKey)
{
    Key key, child;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\ValuesInfo", key), ERROR_SUCCESS);
    ASSERT_EQ(Create(key.Get(), u"Subkey12", child), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(key.Get(), u"LongerName", REG_BINARY, std::string(40, 'x')), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.Get(), u"D", 1), ERROR_SUCCESS);
    DWORD subkeys = 0, maxSubkey = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr, &values,
                               &maxName, &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 1u);
    EXPECT_EQ(maxSubkey, 8u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 10u);
    EXPECT_EQ(maxData, 40u);
}

TEST(RegistryValues, InfoOfAKeyClassBuffers)
{
    Key key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ValuesClass", 0, const_cast<LPWSTR>(u"subkey class"),
                              0, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr),
              ERROR_SUCCESS);
    struct Case
    {
        const char* name;
        DWORD capacity;
        LSTATUS result;
        DWORD length;
        std::u16string text;
    } cases[] = {
        {"no characters", 0, ERROR_SUCCESS, 0, u"#"},
        {"one short", 12, ERROR_INSUFFICIENT_BUFFER, 12, u"#"},
        {"just enough", 13, ERROR_SUCCESS, 12, u"subkey class"},
    };
    for (const auto& c : cases)
    {
        WCHAR buffer[20] = {u'#', 0};
        DWORD length = c.capacity, subkeys = 99;
        EXPECT_EQ(RegQueryInfoKeyW(key.Get(), buffer, &length, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr),
                  c.result)
            << c.name;
        EXPECT_EQ(length, c.length) << c.name;
        EXPECT_EQ(std::u16string(buffer), c.text) << c.name;
        if (c.result == ERROR_SUCCESS)
        {
            EXPECT_EQ(subkeys, 0u) << c.name << ": the other answers come too";
        }
    }
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\ValuesClass");
}
} // namespace

// A thread's last work can come after its storage for the machine is gone: the destructors
// of its other thread-local objects, or a process's static destructors on its main thread.
TEST(RegistryValues, AThreadReachesTheMachineUntilItsLastDestructor)
{
    struct WritesWhenDestroyed
    {
        ~WritesWhenDestroyed()
        {
            Key key;
            if (Create(HKEY_LOCAL_MACHINE, u"Software\\ValuesLate", key) == ERROR_SUCCESS)
                SetBytes(key.Get(), u"late", REG_BINARY, std::string("\x01", 1));
        }
    };
    std::thread([] {
        thread_local WritesWhenDestroyed writer; // made before the thread's first machine call
        (void)&writer;
        Key key;
        Create(HKEY_LOCAL_MACHINE, u"Software\\ValuesLate", key);
    }).join();
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\ValuesLate", key), ERROR_SUCCESS);
    EXPECT_EQ(Get(key.Get(), u"late"), std::string("\x01", 1));
}
