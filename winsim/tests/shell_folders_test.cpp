// The shell's folder paths and PathFindFileName.
#include <windows.h>

#include <combaseapi.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <gtest/gtest.h>
#include "table_rows.h"

#include <string>

namespace
{
TEST(ShellFolders, KnownFoldersOfTheCurrentUser)
{
    using Fn = HRESULT(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    HMODULE shell32 = LoadLibraryW(u"Shell32.dll");
    ASSERT_NE(shell32, nullptr);
    auto* getKnownFolderPath = reinterpret_cast<Fn*>(reinterpret_cast<void*>(GetProcAddress(shell32, "SHGetKnownFolderPath")));
    ASSERT_NE(getKnownFolderPath, nullptr);
    struct Case
    {
        const KNOWNFOLDERID& id;
        std::u16string expected;
    };
    const Case cases[] = {
        {FOLDERID_LocalAppDataLow, u"C:\\Users\\User\\AppData\\LocalLow"},
        {FOLDERID_LocalAppData, u"C:\\Users\\User\\AppData\\Local"},
        {FOLDERID_RoamingAppData, u"C:\\Users\\User\\AppData\\Roaming"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        PWSTR path = nullptr;
        EXPECT_EQ(getKnownFolderPath(c.id, 0, nullptr, &path), S_OK);
        EXPECT_EQ(std::u16string(path ? path : u""), c.expected);
        CoTaskMemFree(path);
    }
    const KNOWNFOLDERID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    PWSTR path = reinterpret_cast<PWSTR>(1);
    EXPECT_EQ(SHGetKnownFolderPath(unknown, 0, nullptr, &path), E_INVALIDARG);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppDataLow, 0, nullptr, nullptr), E_INVALIDARG);
    FreeLibrary(shell32);

    WCHAR buffer[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"C:\\Users\\User\\AppData\\Local");
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buffer), S_OK);
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7f, nullptr, SHGFP_TYPE_CURRENT, buffer), E_INVALIDARG);
}

TEST(ShellFolders, PathFindFileName)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\dir\\file.cpp", "file.cpp"}, {"/work/src/file.cpp", "file.cpp"}, {"file.cpp", "file.cpp"},
        {"C:file.cpp", "file.cpp"},        {"C:\\dir\\", "dir\\"},             {"", ""},
        {"a/b\\c", "c"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(PathFindFileNameA(c.path), c.expected) << c.path;
    EXPECT_EQ(std::u16string(PathFindFileNameW(u"C:\\dir\\file.cpp")), u"file.cpp");
    EXPECT_EQ(PathFindFileNameA(nullptr), nullptr);
}
} // namespace
