// The registry store: path building, typed queries, stores, deletes, enumeration, closing.
#include "KvComn_Registry.h"
#include "KvComn_SecurityAttributes.h"

#include "registry_test_support.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using KvCommon::Storage::Key;
using KvCommon::Storage::Registry;
using storage_test::CodeOf;

// A value set through the plain API.
void Set(const char16_t* path, const char16_t* name, DWORD type, const std::string& bytes)
{
    ASSERT_EQ(rxtest::PutBytes(HKEY_LOCAL_MACHINE, path, name, type, bytes), ERROR_SUCCESS);
}

std::string Wide(const std::u16string& s)
{
    return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

TEST(StorageRegistry, PathsFromAKey)
{
    Set(u"Software\\StoreKey\\A\\B", u"v", REG_DWORD, std::string(4, '\0'));
    const char16_t* sub = u"Software\\StoreKey\\A";
    struct Case
    {
        const char* name;
        const char16_t* keyPath;
        const char16_t* subPath;
        std::u16string expected;
    };
    const Case cases[] = {
        {"key path and sub-path", sub, u"B", u"Software\\StoreKey\\A\\B"},
        {"null sub-path keeps the backslash", sub, nullptr, u"Software\\StoreKey\\A\\"},
        {"empty sub-path keeps the backslash", sub, u"", u"Software\\StoreKey\\A\\"},
        {"null key path", nullptr, u"Software\\StoreKey\\A\\B", u"Software\\StoreKey\\A\\B"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Registry store;
        Key key(HKEY_LOCAL_MACHINE, c.keyPath);
        ASSERT_TRUE(store.Open(key, c.subPath)) << c.name;
        EXPECT_EQ(store.GetPath(), c.expected) << c.name;
        EXPECT_EQ(store.GetRoot(), HKEY_LOCAL_MACHINE);
    }

    Registry store;
    EXPECT_EQ(CodeOf([&] { store.Open(Key(static_cast<HKEY>(nullptr), sub), nullptr); }),
              ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(store.GetHandle(), nullptr);
    EXPECT_EQ(CodeOf([&] { store.Open(Key(HKEY_LOCAL_MACHINE, sub), u"Missing"); }), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.GetHandle(), nullptr);
}

TEST(StorageRegistry, TypedQueries)
{
    const char16_t* path = u"Software\\StoreQueries";
    Set(path, u"dword", REG_DWORD, std::string("\x2a\0\0\0", 4));
    Set(path, u"qword", REG_QWORD, std::string(8, '\x01'));
    Set(path, u"sz", REG_SZ, Wide(std::u16string(u"text\0", 5)));
    Set(path, u"short sz", REG_SZ, Wide(std::u16string(u"a\0", 2)));
    Set(path, u"sz inner nul", REG_SZ, Wide(std::u16string(u"ab\0cd\0", 6)));
    Set(path, u"sz no nul", REG_SZ, Wide(u"abc"));
    Set(path, u"expand", REG_EXPAND_SZ, Wide(std::u16string(u"%TEMP%\\x\0", 9)));
    Set(path, u"multi", REG_MULTI_SZ, Wide(std::u16string(u"one\0two\0\0", 9)));
    Set(path, u"multi open", REG_MULTI_SZ, Wide(std::u16string(u"one\0two\0", 8)));
    Set(path, u"multi no nul", REG_MULTI_SZ, Wide(u"one"));
    Set(path, u"binary", REG_BINARY, std::string("\x00\x01\x02", 3));
    Set(path, u"empty binary", REG_BINARY, std::string());

    Registry store;
    ASSERT_TRUE(store.Open(HKEY_LOCAL_MACHINE, path, 0));
    EXPECT_EQ(store.QueryValue(u"dword", DWORD(7)), 42u);
    EXPECT_EQ(store.QueryValue(u"sz", std::u16string()), u"text");
    EXPECT_EQ(store.QueryValue(u"sz inner nul", std::u16string()), u"ab");
    EXPECT_EQ(store.QueryValue(u"sz no nul", std::u16string()), u"abc");
    EXPECT_EQ(store.QueryValue(u"expand", std::u16string()), u"%TEMP%\\x");
    EXPECT_EQ(store.QueryValue(u"multi", std::vector<std::u16string>{u"x"}),
              (std::vector<std::u16string>{u"one", u"two"}));

    struct Failure
    {
        const char* name;
        std::function<void()> call;
        DWORD code;
    };
    const Failure failures[] = {
        {"dword missing", [&] { store.QueryValue(u"missing", DWORD(0)); }, ERROR_FILE_NOT_FOUND},
        {"dword of a short string", [&] { store.QueryValue(u"short sz", DWORD(0)); }, ERROR_INVALID_DATA},
        {"dword of a long string", [&] { store.QueryValue(u"sz", DWORD(0)); }, ERROR_MORE_DATA},
        {"dword of a qword", [&] { store.QueryValue(u"qword", DWORD(0)); }, ERROR_MORE_DATA},
        {"string of a dword", [&] { store.QueryValue(u"dword", std::u16string()); }, ERROR_INVALID_DATA},
        {"multi of a string", [&] { store.QueryValue(u"sz", std::vector<std::u16string>()); },
         ERROR_INVALID_DATA},
        {"multi without the empty string",
         [&] { store.QueryValue(u"multi open", std::vector<std::u16string>()); }, ERROR_INVALID_DATA},
        {"multi without a NUL", [&] { store.QueryValue(u"multi no nul", std::vector<std::u16string>()); },
         ERROR_INVALID_DATA},
    };
    for (const auto& f : failures)
        EXPECT_EQ(CodeOf(f.call), f.code) << f.name;

    // The non-throwing forms: the default and the code; untouched on success.
    DWORD error = 99;
    EXPECT_EQ(store.QueryValue(u"missing", DWORD(7), &error), 7u);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store.QueryValue(u"qword", DWORD(7), &error), 7u);
    EXPECT_EQ(error, ERROR_MORE_DATA);
    EXPECT_EQ(store.QueryValue(u"dword", std::u16string(u"dflt"), &error), u"dflt");
    EXPECT_EQ(error, ERROR_INVALID_DATA);
    error = 99;
    EXPECT_EQ(store.QueryValue(u"dword", DWORD(7), &error), 42u);
    EXPECT_EQ(error, 99u);

    // Binary into an array: filled once; an array that holds data refuses with 5010.
    KvCommon::ByteArray bytes, empty;
    EXPECT_TRUE(store.QueryValue(u"binary", bytes));
    EXPECT_EQ(bytes.GetSize(), 3u);
    EXPECT_EQ(CodeOf([&] { store.QueryValue(u"binary", bytes); }), ERROR_OBJECT_ALREADY_EXISTS);
    EXPECT_FALSE(store.QueryValue(u"binary", bytes, &error));
    EXPECT_EQ(error, ERROR_OBJECT_ALREADY_EXISTS);
    EXPECT_TRUE(store.QueryValue(u"empty binary", empty));
    EXPECT_EQ(empty.GetSize(), 0u);
}

// The DACL bytes of a descriptor, empty without one.
std::string DaclBytes(PSECURITY_DESCRIPTOR sd)
{
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!sd || !GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) || !dacl)
        return std::string();
    return std::string(reinterpret_cast<const char*>(dacl), dacl->AclSize);
}

std::string KeyDacl(const char16_t* path)
{
    rxtest::Key key;
    EXPECT_EQ(rxtest::Open(HKEY_LOCAL_MACHINE, path, key, READ_CONTROL), 0);
    DWORD size = 0;
    RegGetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> sd(size);
    EXPECT_EQ(RegGetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, sd.data(), &size), 0);
    return DaclBytes(sd.data());
}

TEST(StorageRegistry, CreateGivesNewKeysTheRegistryKeySecurity)
{
    const KvCommon::AccessControl::SecurityAttributes wanted(KvCommon::AccessControl::ObjectType::RegistryKey, false);
    ASSERT_FALSE(DaclBytes(wanted.lpSecurityDescriptor).empty());
    Registry store;
    ASSERT_TRUE(store.Create(Key(HKEY_LOCAL_MACHINE, u"Software\\StoreSecurity"), u"Made"));
    EXPECT_EQ(KeyDacl(u"Software\\StoreSecurity\\Made"), DaclBytes(wanted.lpSecurityDescriptor));
    Registry plain;
    ASSERT_TRUE(plain.CreateWithAllAccess(Key(HKEY_LOCAL_MACHINE, u"Software\\StoreSecurity"), u"Plain"));
    EXPECT_NE(KeyDacl(u"Software\\StoreSecurity\\Plain"), DaclBytes(wanted.lpSecurityDescriptor));
}

TEST(StorageRegistry, StoresAndDeletes)
{
    Registry store;
    Key key(HKEY_LOCAL_MACHINE, u"Software\\StoreWrites");
    ASSERT_TRUE(store.Create(key, u"Inner"));
    EXPECT_TRUE(store.StoreValue(u"s", std::u16string(u"abc")));
    EXPECT_TRUE(store.StoreValue(u"e", std::u16string(u"%X%"), REG_EXPAND_SZ));
    EXPECT_TRUE(store.StoreValue(u"d", DWORD(5)));
    EXPECT_TRUE(store.StoreValue(u"q", ULONGLONG(0x1122334455667788ULL)));
    KvCommon::ByteArray blob;
    ASSERT_TRUE(blob.Create(2) && blob.SetData("hi", 2));
    EXPECT_TRUE(store.StoreValue(u"b", blob));

    DWORD type = 0, size = 0;
    HKEY raw = store.GetHandle();
    ASSERT_EQ(RegQueryValueExW(raw, u"s", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 8u);
    ASSERT_EQ(RegQueryValueExW(raw, u"e", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, REG_EXPAND_SZ);
    ASSERT_EQ(RegQueryValueExW(raw, u"q", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, REG_QWORD);
    EXPECT_EQ(size, 8u);

    EXPECT_TRUE(store.DeleteValue(u"s"));
    EXPECT_EQ(CodeOf([&] { store.DeleteValue(u"s"); }), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(store.StoreValue(u"", DWORD(1)));
    EXPECT_TRUE(store.DeleteValue(static_cast<LPCWSTR>(nullptr))); // the default value
    EXPECT_TRUE(store.Close(false));

    // A key with subkeys refuses to go and stays open; without them it goes.
    Registry parent;
    ASSERT_TRUE(parent.OpenForWrite(key, nullptr));
    EXPECT_EQ(CodeOf([&] { parent.DeleteKey(); }), ERROR_ACCESS_DENIED);
    EXPECT_NE(parent.GetHandle(), nullptr);
    EXPECT_TRUE(parent.DeleteSubKey(u"Inner"));
    EXPECT_TRUE(parent.DeleteKey());
    EXPECT_TRUE(parent.Close(false));
    Registry gone;
    EXPECT_EQ(CodeOf([&] { gone.Open(key, nullptr); }), ERROR_FILE_NOT_FOUND);
}

TEST(StorageRegistry, EnumerationAppends)
{
    Set(u"Software\\StoreEnum\\k2", u"v", REG_DWORD, std::string(4, '\0'));
    Set(u"Software\\StoreEnum\\K1", u"v", REG_DWORD, std::string(4, '\0'));
    Set(u"Software\\StoreEnum", u"b", REG_DWORD, std::string(4, '\0'));
    Set(u"Software\\StoreEnum", u"a", REG_DWORD, std::string(4, '\0'));
    Registry store;
    ASSERT_TRUE(store.OpenForEnum(Key(HKEY_LOCAL_MACHINE, u"Software\\StoreEnum"), nullptr));
    std::vector<std::u16string> names{u"kept"};
    EXPECT_TRUE(store.EnumKeys(names));
    EXPECT_TRUE(store.EnumKeys(names));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"kept", u"K1", u"k2", u"K1", u"k2"}));
    std::vector<std::u16string> values;
    EXPECT_TRUE(store.EnumValues(values));
    EXPECT_EQ(values, (std::vector<std::u16string>{u"b", u"a"}));

    Registry leaf;
    ASSERT_TRUE(leaf.OpenForEnum(HKEY_LOCAL_MACHINE, u"Software\\StoreEnum\\K1", 0));
    std::vector<std::u16string> none;
    EXPECT_TRUE(leaf.EnumKeys(none));
    EXPECT_TRUE(none.empty());

    // Names as long as Windows allows them: a key name of 255 characters, a value name of
    // 16,383, beside a short one.
    const std::u16string longKey(255, u'n'), longValue(16383, u'v');
    Set((u"Software\\StoreEnumLong\\" + longKey).c_str(), u"v", REG_DWORD, std::string(4, '\0'));
    Set(u"Software\\StoreEnumLong", longValue.c_str(), REG_DWORD, std::string(4, '\0'));
    Set(u"Software\\StoreEnumLong", u"s", REG_DWORD, std::string(4, '\0'));
    Registry longNames;
    ASSERT_TRUE(longNames.OpenForEnum(HKEY_LOCAL_MACHINE, u"Software\\StoreEnumLong", 0));
    std::vector<std::u16string> keys, longValues;
    EXPECT_TRUE(longNames.EnumKeys(keys));
    EXPECT_EQ(keys, std::vector<std::u16string>{longKey});
    EXPECT_TRUE(longNames.EnumValues(longValues));
    EXPECT_EQ(longValues, (std::vector<std::u16string>{longValue, u"s"}));
}

// Counts the flushes of a store.
class CountingRegistry : public Registry
{
public:
    bool Flush() override
    {
        ++flushes;
        return Registry::Flush();
    }
    int flushes = 0;
};

TEST(StorageRegistry, CloseAndClosedStores)
{
    CountingRegistry store;
    EXPECT_EQ(CodeOf([&] { store.Close(false); }), ERROR_INVALID_HANDLE);
    EXPECT_EQ(CodeOf([&] { store.QueryValue(u"x", DWORD(0)); }), ERROR_INVALID_HANDLE);
    EXPECT_EQ(CodeOf([&] { store.StoreValue(u"x", DWORD(0)); }), ERROR_INVALID_HANDLE);
    std::vector<std::u16string> names;
    EXPECT_EQ(CodeOf([&] { store.EnumKeys(names); }), ERROR_INVALID_HANDLE);
    ASSERT_TRUE(
        store.CreateWithAllAccess(HKEY_LOCAL_MACHINE, static_cast<LPCWSTR>(u"Software\\StoreClose"), 0));
    EXPECT_TRUE(store.Close(true));
    EXPECT_EQ(store.flushes, 1);
    EXPECT_EQ(store.GetHandle(), nullptr);
    EXPECT_TRUE(store.GetPath().empty());
}

TEST(StorageRegistry, ViewsReachTheirKeys)
{
    Registry in32(1);
    ASSERT_TRUE(in32.Create(Key(HKEY_LOCAL_MACHINE, u"Software\\StoreView"), nullptr));
    EXPECT_TRUE(in32.StoreValue(u"bits", DWORD(32)));
    Registry direct;
    EXPECT_TRUE(direct.Open(HKEY_LOCAL_MACHINE, u"Software\\Wow6432Node\\StoreView", 0));
    EXPECT_EQ(direct.QueryValue(u"bits", DWORD(0)), 32u);
    Registry in64(2);
    EXPECT_EQ(CodeOf([&] { in64.Open(Key(HKEY_LOCAL_MACHINE, u"Software\\StoreView"), nullptr); }),
              ERROR_FILE_NOT_FOUND);
}
} // namespace
