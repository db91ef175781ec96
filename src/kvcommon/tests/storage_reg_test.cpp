// The static registry helpers: results and error outputs, recursive delete and copy.
#include "KvComn_Reg.h"

#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace Reg = KvCommon::Storage::Reg;

void Set(const std::u16string& path, const std::u16string& name, DWORD type, const std::string& bytes)
{
    ASSERT_EQ(rxtest::PutBytes(HKEY_LOCAL_MACHINE, path, name, type, bytes), ERROR_SUCCESS);
}

bool Exists(const std::u16string& path)
{
    return rxtest::Exists(HKEY_LOCAL_MACHINE, path);
}

// Type and bytes of a value; type 0xFFFFFFFF when it is missing.
std::pair<DWORD, std::string> Read(const std::u16string& path, const std::u16string& name)
{
    DWORD type = 0;
    LSTATUS rc = ERROR_SUCCESS;
    std::string data = rxtest::GetAt(HKEY_LOCAL_MACHINE, path, name, &type, &rc);
    return {rc == ERROR_SUCCESS ? type : 0xFFFFFFFF, data};
}

std::string Wide(const std::u16string& s)
{
    return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

TEST(StorageReg, QueriesGiveTheValueOrTheDefault)
{
    const std::u16string path = u"Software\\RegQueries";
    Set(path, u"d", REG_DWORD, std::string("\x05\0\0\0", 4));
    Set(path, u"s", REG_SZ, Wide(std::u16string(u"text\0", 5)));
    Set(path, u"short", REG_SZ, Wide(std::u16string(u"x\0", 2)));
    Set(path, u"m", REG_MULTI_SZ, Wide(std::u16string(u"a\0b\0\0", 5)));
    const DWORD fallback = 9;
    struct Case
    {
        const char* name;
        std::u16string path, value;
        DWORD result, error;
    };
    const Case cases[] = {
        {"present", path, u"d", 5, 0},
        {"missing value", path, u"nope", 9, ERROR_FILE_NOT_FOUND},
        {"missing key", path + u"\\nope", u"d", 9, ERROR_FILE_NOT_FOUND},
        {"short string", path, u"short", 9, ERROR_INVALID_DATA},
        {"long string", path, u"s", 9, ERROR_MORE_DATA},
    };
    for (const auto& c : cases)
    {
        DWORD error = 77;
        EXPECT_EQ(Reg::QueryValue(HKEY_LOCAL_MACHINE, c.path, c.value, &fallback, 0, &error), c.result)
            << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(Reg::QueryValue(HKEY_LOCAL_MACHINE, c.path.c_str(), c.value.c_str(), &fallback, 0, nullptr),
                  c.result)
            << c.name;
    }
    DWORD error = 77;
    EXPECT_EQ(Reg::QueryValue(HKEY_LOCAL_MACHINE, path, u"s", std::u16string(u"dflt"), 0, &error), u"text");
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(Reg::QueryValue(HKEY_LOCAL_MACHINE, path.c_str(), u"d", u"dflt", 0, &error), u"dflt");
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(Reg::QueryValue(HKEY_LOCAL_MACHINE, path, u"m", std::vector<std::u16string>{u"z"}, 0, &error),
              (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(
        Reg::QueryValue(HKEY_LOCAL_MACHINE, path, u"nope", std::vector<std::u16string>{u"z"}, 0, &error),
        std::vector<std::u16string>{u"z"});
    // A null key path is the root itself.
    EXPECT_EQ(Reg::QueryValue(HKEY_LOCAL_MACHINE, nullptr, u"nope", &fallback, 0, &error), 9u);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(StorageReg, StoresCreateTheirKeys)
{
    DWORD error = 77, dword = 3;
    ULONGLONG qword = 0x0102030405060708ULL;
    EXPECT_TRUE(Reg::StoreValue(HKEY_LOCAL_MACHINE, u"Software\\RegStores\\New", u"d", &dword, 0, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(Reg::StoreValue(HKEY_LOCAL_MACHINE, std::u16string(u"Software\\RegStores\\New"), u"q", &qword,
                                0, &error));
    EXPECT_TRUE(Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, u"Software\\RegStores\\All", u"e", u"%X%",
                                             REG_EXPAND_SZ, 0, &error));
    EXPECT_TRUE(Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, u"Software\\RegStores\\All", u"s", u"abc", 0,
                                             &error));
    EXPECT_TRUE(Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, u"Software\\RegStores\\All", u"d", &dword, 0,
                                             &error));
    EXPECT_EQ(Read(u"Software\\RegStores\\New", u"d"),
              std::make_pair(REG_DWORD, std::string("\x03\0\0\0", 4)));
    EXPECT_EQ(Read(u"Software\\RegStores\\New", u"q").first, REG_QWORD);
    EXPECT_EQ(Read(u"Software\\RegStores\\All", u"e"),
              std::make_pair(REG_EXPAND_SZ, Wide(std::u16string(u"%X%\0", 4))));
    EXPECT_EQ(Read(u"Software\\RegStores\\All", u"s"),
              std::make_pair(REG_SZ, Wide(std::u16string(u"abc\0", 4))));

    // A null value is refused rather than read.
    EXPECT_FALSE(Reg::StoreValue(HKEY_LOCAL_MACHINE, u"Software\\RegStores\\New", u"x", nullptr, 0, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
    EXPECT_TRUE(
        Reg::CreateKeyWithAllAccess(HKEY_LOCAL_MACHINE, u"Software\\RegStores\\Empty\\Deep", 0, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(Exists(u"Software\\RegStores\\Empty\\Deep"));
    EXPECT_FALSE(Reg::CreateKeyWithAllAccess(nullptr, u"x", 0, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
}

TEST(StorageReg, DeleteEntryAndSection)
{
    Set(u"Software\\RegDeletes\\Leaf", u"v", REG_DWORD, std::string(4, '\0'));
    Set(u"Software\\RegDeletes\\Busy\\Child", u"v", REG_DWORD, std::string(4, '\0'));
    struct Case
    {
        const char* name;
        bool (*call)(DWORD*);
        bool result;
        DWORD error;
    };
    const Case cases[] = {
        {"entry present",
         [](DWORD* e)
         { return Reg::DeleteEntry(HKEY_LOCAL_MACHINE, u"Software\\RegDeletes\\Leaf", u"v", 0, e); },
         true, 0},
        {"entry missing in an existing key",
         [](DWORD* e)
         { return Reg::DeleteEntry(HKEY_LOCAL_MACHINE, u"Software\\RegDeletes\\Leaf", u"v", 0, e); },
         true, ERROR_FILE_NOT_FOUND},
        {"entry in a missing key",
         [](DWORD* e)
         { return Reg::DeleteEntry(HKEY_LOCAL_MACHINE, u"Software\\RegDeletes\\No", u"v", 0, e); },
         false, ERROR_FILE_NOT_FOUND},
        {"section with subkeys stays",
         [](DWORD* e) { return Reg::DeleteSection(HKEY_LOCAL_MACHINE, u"Software\\RegDeletes\\Busy", 0, e); },
         true, ERROR_ACCESS_DENIED},
        {"section whose parent is missing",
         [](DWORD* e) { return Reg::DeleteSection(HKEY_LOCAL_MACHINE, u"Software\\RegNo\\Leaf", 0, e); },
         false, ERROR_FILE_NOT_FOUND},
        {"section missing",
         [](DWORD* e) { return Reg::DeleteSection(HKEY_LOCAL_MACHINE, u"Software\\RegDeletes\\No", 0, e); },
         true, ERROR_FILE_NOT_FOUND},
        {"section without subkeys",
         [](DWORD* e) { return Reg::DeleteSection(HKEY_LOCAL_MACHINE, u"Software\\RegDeletes\\Leaf", 0, e); },
         true, 0},
    };
    for (const auto& c : cases)
    {
        DWORD error = 77;
        EXPECT_EQ(c.call(&error), c.result) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    EXPECT_TRUE(Exists(u"Software\\RegDeletes\\Busy"));
    EXPECT_FALSE(Exists(u"Software\\RegDeletes\\Leaf"));
    // A path of one name is a key directly below the root.
    Set(u"RegTopLevel", u"v", REG_DWORD, std::string(4, '\0'));
    DWORD error = 77;
    EXPECT_TRUE(Reg::DeleteSection(HKEY_LOCAL_MACHINE, u"RegTopLevel", 0, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(Exists(u"RegTopLevel"));
}

// Every value type, in a tree three levels deep.
void FillTree(const std::u16string& root)
{
    Set(root, u"sz", REG_SZ, Wide(std::u16string(u"text\0", 5)));
    Set(root, u"expand", REG_EXPAND_SZ, Wide(std::u16string(u"%A%\0", 4)));
    Set(root + u"\\One", u"multi", REG_MULTI_SZ, Wide(std::u16string(u"a\0b\0\0", 5)));
    Set(root + u"\\One", u"binary", REG_BINARY, std::string("\x00\xff\x10", 3));
    Set(root + u"\\One\\Two", u"dword", REG_DWORD, std::string("\x01\x02\x03\x04", 4));
    Set(root + u"\\One\\Two", u"qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    Set(root + u"\\One\\Two\\Three", u"", REG_NONE, std::string());
    Set(root + u"\\Other", u"odd", 0x777, std::string("zz"));
}

TEST(StorageReg, CopySectionKeepsEveryByte)
{
    FillTree(u"Software\\RegCopyFrom");
    DWORD error = 77;
    ASSERT_TRUE(Reg::CopySection(HKEY_LOCAL_MACHINE, u"Software\\RegCopyFrom", HKEY_LOCAL_MACHINE,
                                 u"Software\\RegCopyTo", true, 0, &error));
    EXPECT_EQ(error, 77u); // written only on failure
    const std::pair<std::u16string, std::u16string> values[] = {
        {u"", u"sz"},
        {u"", u"expand"},
        {u"\\One", u"multi"},
        {u"\\One", u"binary"},
        {u"\\One\\Two", u"dword"},
        {u"\\One\\Two", u"qword"},
        {u"\\One\\Two\\Three", u""},
        {u"\\Other", u"odd"},
    };
    for (const auto& [sub, name] : values)
        EXPECT_EQ(Read(u"Software\\RegCopyTo" + sub, name), Read(u"Software\\RegCopyFrom" + sub, name))
            << std::string(name.begin(), name.end());

    // Without the flag only the key's own values; a missing source creates nothing.
    ASSERT_TRUE(Reg::CopySection(HKEY_LOCAL_MACHINE, u"Software\\RegCopyFrom", HKEY_LOCAL_MACHINE,
                                 u"Software\\RegCopyFlat", false, 0, &error));
    EXPECT_EQ(Read(u"Software\\RegCopyFlat", u"sz").first, REG_SZ);
    EXPECT_FALSE(Exists(u"Software\\RegCopyFlat\\One"));
    ASSERT_TRUE(Reg::CopySection(HKEY_LOCAL_MACHINE, u"Software\\RegCopyNone", HKEY_LOCAL_MACHINE,
                                 u"Software\\RegCopyNoneTo", true, 0, &error));
    EXPECT_FALSE(Exists(u"Software\\RegCopyNoneTo"));
    EXPECT_EQ(error, 77u);
}

TEST(StorageReg, DeleteAllSection)
{
    FillTree(u"Software\\RegDeleteAll");
    EXPECT_TRUE(Reg::DeleteAllSection(HKEY_LOCAL_MACHINE, u"Software\\RegDeleteAll"));
    EXPECT_FALSE(Exists(u"Software\\RegDeleteAll"));
    EXPECT_TRUE(Reg::DeleteAllSection(HKEY_LOCAL_MACHINE, u"Software\\RegDeleteAll"));
    // The empty path would name everything under the root: refused, nothing deleted.
    Set(u"Software\\RegDeleteAllKeep", u"v", REG_DWORD, std::string(4, '\0'));
    EXPECT_FALSE(Reg::DeleteAllSection(HKEY_LOCAL_MACHINE, u""));
    EXPECT_FALSE(Reg::DeleteAllSection(HKEY_LOCAL_MACHINE, u"\\"));
    EXPECT_TRUE(Exists(u"Software\\RegDeleteAllKeep"));
}
} // namespace
