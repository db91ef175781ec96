// Keys of the simulated registry: names and paths, creation, deletion, stale handles, the
// predefined roots and the 32-bit view.
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include "security/token.h"
#include "table_rows.h"

namespace
{
using namespace rxtest;

TEST(RegistryKeys, NamesCompareWithoutCaseAndKeepTheirCase)
{
    Key created, opened;
    DWORD disposition = 0;
    ASSERT_EQ(
        Create(HKEY_LOCAL_MACHINE, u"Software\\KeysCase\\MixedCase", created, KEY_ALL_ACCESS, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(
        Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\keyscase\\MIXEDCASE", opened, KEY_ALL_ACCESS, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    Key parent;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"software\\KEYSCASE", parent), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(parent.Get()), std::vector<std::u16string>{u"MixedCase"});
}

TEST(RegistryKeys, PathForms)
{
    Key base;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\KeysPaths\\A", base), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(base.Get(), u"Marker", 7), ERROR_SUCCESS);
    struct Case
    {
        const char* name;
        std::u16string path;
        LSTATUS open;
    };
    const Case cases[] = {
        {"plain", u"Software\\KeysPaths\\A", ERROR_SUCCESS},
        {"trailing backslash", u"Software\\KeysPaths\\A\\", ERROR_SUCCESS},
        {"leading backslash", u"\\Software\\KeysPaths\\A", ERROR_BAD_PATHNAME},
        {"empty name inside", u"Software\\\\KeysPaths\\A", ERROR_BAD_PATHNAME},
        {"missing", u"Software\\KeysPaths\\B", ERROR_FILE_NOT_FOUND},
        {"name too long", u"Software\\" + std::u16string(256, u'x'), ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases)
    {
        Key key;
        EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, c.path, key), c.open) << c.name;
        if (c.open == ERROR_SUCCESS)
        {
            EXPECT_EQ(Get(key.Get(), u"Marker").size(), 4u) << c.name;
        }
    }
    // The empty path opens the key itself.
    Key self;
    ASSERT_EQ(RegOpenKeyExW(base.Get(), u"", 0, KEY_READ, self.Out()), ERROR_SUCCESS);
    EXPECT_EQ(Get(self.Get(), u"Marker").size(), 4u);
    ASSERT_EQ(RegOpenKeyExW(base.Get(), nullptr, 0, KEY_READ, self.Out()), ERROR_SUCCESS);
    EXPECT_EQ(Get(self.Get(), u"Marker").size(), 4u);
    // A name of 255 characters is allowed.
    Key longName;
    EXPECT_EQ(Create(base.Get(), std::u16string(255, u'n'), longName), ERROR_SUCCESS);
}

TEST(RegistryKeys, CreateMakesEveryMissingKeyOnTheWay)
{
    Key leaf, middle;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\KeysDeep\\One\\Two\\Three", leaf), ERROR_SUCCESS);
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\KeysDeep\\One\\Two", middle), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(middle.Get()), std::vector<std::u16string>{u"Three"});
}

TEST(RegistryKeys, SubkeysEnumerateSortedWithoutCase)
{
    Key parent;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\KeysSorted", parent), ERROR_SUCCESS);
    for (const char16_t* name : {u"b", u"C", u"a", u"B2", u"_x"})
    {
        Key child;
        ASSERT_EQ(Create(parent.Get(), name, child), ERROR_SUCCESS) << rxtest::Shown(name);
    }
    EXPECT_EQ(SubkeyNames(parent.Get()), (std::vector<std::u16string>{u"a", u"b", u"B2", u"C", u"_x"}));
}

TEST(RegistryKeys, EnumerationSizesAndEnd)
{
    Key parent, child;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\KeysEnumSizes", parent), ERROR_SUCCESS);
    ASSERT_EQ(Create(parent.Get(), u"Four", child), ERROR_SUCCESS);
    WCHAR name[8] = {u'?', u'?', u'?', u'?', u'?', u'?', u'?', u'?'};
    DWORD size = 4; // no room for the terminator
    EXPECT_EQ(RegEnumKeyExW(parent.Get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(name[0], u'?');
    size = 5;
    EXPECT_EQ(RegEnumKeyExW(parent.Get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::u16string(name), u"Four");
    size = 8;
    EXPECT_EQ(RegEnumKeyExW(parent.Get(), 1, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TEST(RegistryKeys, DeleteRules)
{
    Key parent, child;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\KeysDelete\\Parent\\Child", child), ERROR_SUCCESS);
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\KeysDelete\\Parent", parent), ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\KeysDelete\\Parent"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(parent.Get(), u"Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(parent.Get(), nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyW(parent.Get(), u"child"), ERROR_SUCCESS);
    // The key itself, through its own handle and the empty name.
    EXPECT_EQ(RegDeleteKeyW(parent.Get(), u""), ERROR_SUCCESS);
    Key gone;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\KeysDelete\\Parent", gone), ERROR_FILE_NOT_FOUND);

    for (auto [name, root] : {std::pair{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_USERS", HKEY_USERS},
                              {"HKEY_CURRENT_USER", HKEY_CURRENT_USER}, {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}})
        EXPECT_EQ(RegDeleteKeyW(root, u""), ERROR_ACCESS_DENIED) << name;
    // Nor through a handle of their own, even without subkeys: a hive, a user's key.
    Key hive, user;
    ASSERT_EQ(Open(HKEY_USERS, u"", hive), ERROR_SUCCESS);
    ASSERT_EQ(Create(HKEY_USERS, u"KeysDeleteUser", user), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(hive.Get(), u""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(user.Get(), u""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_USERS, u"KeysDeleteUser"), ERROR_ACCESS_DENIED);
    // Nor the machine's hives below HKEY_LOCAL_MACHINE, even empty; another key there goes.
    for (const char16_t* name : {u"SAM", u"security", u"HARDWARE"})
    {
        SCOPED_TRACE(rxtest::Shown(name));
        Key hiveKey;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, name, hiveKey), ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, name), ERROR_ACCESS_DENIED);
        EXPECT_EQ(RegDeleteKeyW(hiveKey.Get(), u""), ERROR_ACCESS_DENIED);
    }
    Key topLevel;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"KeysDeleteTopLevel", topLevel), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"KeysDeleteTopLevel"), ERROR_SUCCESS);
}

TEST(RegistryKeys, TreesGoAtMost512LevelsDeep)
{
    auto levels = [](size_t count)
    {
        std::u16string path;
        for (size_t i = 0; i < count; ++i)
            path += i ? u"\\L" : u"L";
        return path;
    };
    Key software, deepest, tooDeep;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software", software), ERROR_SUCCESS); // level 1
    ASSERT_EQ(Create(software.Get(), u"Deep\\" + levels(510), deepest), ERROR_SUCCESS);
    EXPECT_EQ(Create(deepest.Get(), u"One more", tooDeep), ERROR_INVALID_PARAMETER);
    // A path too deep creates nothing on its way.
    EXPECT_EQ(Create(software.Get(), u"Deeper\\" + levels(511), tooDeep), ERROR_INVALID_PARAMETER);
    Key none;
    EXPECT_EQ(Open(software.Get(), u"Deeper", none), ERROR_FILE_NOT_FOUND);
    // Opening what exists at the limit still works.
    Key again;
    EXPECT_EQ(Open(software.Get(), u"Deep\\" + levels(510), again), ERROR_SUCCESS);
}

TEST(RegistryKeys, HandleOfADeletedKeyFailsButCloses)
{
    Key stale;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\KeysStale\\Victim", stale), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(stale.Get(), u"V", 1), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\KeysStale\\Victim"), ERROR_SUCCESS);
    // A new key of the same name is another key.
    Key again;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\KeysStale\\Victim", again), ERROR_SUCCESS);

    DWORD size = 0;
    WCHAR name[16];
    DWORD nameSize = 16;
    Key sub;
    EXPECT_EQ(RegQueryValueExW(stale.Get(), u"V", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(stale.Get(), u"V", 2), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteValueW(stale.Get(), u"V"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumKeyExW(stale.Get(), 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumValueW(stale.Get(), 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(Create(stale.Get(), u"Sub", sub), ERROR_KEY_DELETED);
    EXPECT_EQ(Open(stale.Get(), u"", sub), ERROR_KEY_DELETED);
    EXPECT_EQ(RegFlushKey(stale.Get()), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyW(stale.Get(), u""), ERROR_KEY_DELETED);
    EXPECT_EQ(Get(again.Get(), u"V").size(), 0u);

    EXPECT_EQ(stale.Close(), ERROR_SUCCESS);
}

TEST(RegistryKeys, InvalidHandles)
{
    Key key;
    EXPECT_EQ(Open(reinterpret_cast<HKEY>(0x12345), u"x", key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x12345)), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST(RegistryKeys, DeletingIndexZeroRepeatedlyEmptiesAKey)
{
    Key parent;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\KeysDrain", parent), ERROR_SUCCESS);
    for (const char16_t* name : {u"k1", u"K2", u"k3"})
    {
        Key child;
        ASSERT_EQ(Create(parent.Get(), name, child), ERROR_SUCCESS) << rxtest::Shown(name);
    }
    std::vector<std::u16string> deleted;
    WCHAR name[256];
    DWORD size = 256;
    while (RegEnumKeyExW(parent.Get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
    {
        ASSERT_EQ(RegDeleteKeyW(parent.Get(), name), ERROR_SUCCESS);
        deleted.emplace_back(name, size);
        size = 256;
        ASSERT_LT(deleted.size(), 4u);
    }
    EXPECT_EQ(deleted, (std::vector<std::u16string>{u"k1", u"K2", u"k3"}));
}

TEST(RegistryKeys, CurrentUserAndClassesRoots)
{
    Key viaCurrentUser, viaUsers;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\KeysRoots", viaCurrentUser), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(viaCurrentUser.Get(), u"Seen", 1), ERROR_SUCCESS);
    std::u16string userKey = winsim::security::CurrentUserSidString();
    ASSERT_EQ(userKey.rfind(u"S-1-5-", 0), 0u);
    ASSERT_EQ(Open(HKEY_USERS, userKey + u"\\Software\\KeysRoots", viaUsers), ERROR_SUCCESS);
    EXPECT_EQ(Get(viaUsers.Get(), u"Seen").size(), 4u);

    Key viaClasses, viaMachine;
    ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u".keysroots", viaClasses), ERROR_SUCCESS);
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.KeysRoots", viaMachine), ERROR_SUCCESS);
}

TEST(RegistryKeys, ThirtyTwoBitViewOfSoftware)
{
    Key software;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software", software, KEY_ALL_ACCESS), ERROR_SUCCESS);
    struct Case
    {
        const char* name;
        HKEY from;
        std::u16string path; // of Software\KeysView from `from`
    } cases[] = {
        {"from HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, u"Software\\KeysView"},
        {"from an open HKLM\\Software", software.Get(), u"KeysView"},
    };
    for (const auto& c : cases)
    {
        Key in32, in64, redirected;
        ASSERT_EQ(Create(c.from, c.path, in32, KEY_ALL_ACCESS | KEY_WOW64_32KEY), ERROR_SUCCESS) << c.name;
        ASSERT_EQ(SetDword(in32.Get(), u"Bits", 32), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(Open(c.from, c.path, in64, KEY_READ | KEY_WOW64_64KEY), ERROR_FILE_NOT_FOUND) << c.name;
        EXPECT_EQ(Open(c.from, c.path, in64, KEY_READ), ERROR_FILE_NOT_FOUND) << c.name;
        ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\Wow6432Node\\KeysView", redirected, KEY_READ), ERROR_SUCCESS)
            << c.name;
        EXPECT_EQ(Get(redirected.Get(), u"Bits").size(), 4u) << c.name;
        EXPECT_EQ(RegDeleteKeyExW(c.from, c.path.c_str(), KEY_WOW64_32KEY, 0), ERROR_SUCCESS) << c.name;
    }
}
} // namespace
