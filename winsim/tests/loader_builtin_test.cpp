// The built-in system modules and the setting that takes exports away.
#include <windows.h>

#include "loader/missing_exports.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(LoaderBuiltin, SystemModulesResolveWithoutCase)
{
    HMODULE kernel32 = LoadLibraryW(u"kernel32.dll");
    ASSERT_NE(kernel32, nullptr);
    for (LPCWSTR name : {u"KERNEL32.DLL", u"Kernel32", u"C:\\Windows\\System32\\kernel32.DLL", u"c:/windows/system32/KERNEL32.dll"})
        EXPECT_EQ(LoadLibraryW(name), kernel32) << std::string(name, name + std::char_traits<char16_t>::length(name));
    EXPECT_EQ(GetModuleHandleW(u"kernel32"), kernel32);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(kernel32, "CloseHandle")), reinterpret_cast<void*>(&CloseHandle));

    SetLastError(0);
    EXPECT_EQ(GetProcAddress(kernel32, "closehandle"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    EXPECT_TRUE(FreeLibrary(kernel32));
    EXPECT_NE(GetProcAddress(kernel32, "CloseHandle"), nullptr) << "system modules stay loaded";

    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(kernel32, path, MAX_PATH);
    EXPECT_EQ(std::u16string(path), u"C:\\Windows\\System32\\kernel32.dll");
}

TEST(LoaderBuiltin, AModuleWithoutTheExportStillLoads)
{
    HMODULE advapi32 = LoadLibraryW(u"ADVAPI32.DLL");
    ASSERT_NE(advapi32, nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(advapi32, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

TEST(LoaderBuiltin, TheMachineSettingTakesAnExportAway)
{
    HMODULE kernel32 = GetModuleHandleW(u"kernel32.dll");
    rxtest::Key key;
    ASSERT_EQ(rxtest::Create(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\Loader", key, KEY_SET_VALUE), ERROR_SUCCESS);
    const char16_t list[] = u"KERNEL32.DLL!CloseHandle\0advapi32.dll!CheckTokenMembership\0";
    ASSERT_EQ(RegSetValueExW(key.Get(), u"MissingExports", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list), sizeof list),
              ERROR_SUCCESS);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(kernel32, "CloseHandle"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_NE(GetProcAddress(kernel32, "LoadLibraryW"), nullptr);

    EXPECT_EQ(RegDeleteValueW(key.Get(), u"MissingExports"), ERROR_SUCCESS);
    EXPECT_NE(GetProcAddress(kernel32, "CloseHandle"), nullptr);
}

TEST(LoaderBuiltin, MissingExportEntriesMatchModuleWithoutCaseAndExportExactly)
{
    const std::vector<std::u16string> missing = {u"advapi32.dll!CheckTokenMembership", u"no separator",
                                                 u"Kernel32.DLL!GetNativeSystemInfo"};
    struct Case
    {
        std::u16string module;
        const char* name;
        bool missing;
    };
    const Case cases[] = {
        {u"advapi32.dll", "CheckTokenMembership", true},
        {u"ADVAPI32.DLL", "CheckTokenMembership", true},
        {u"kernel32.dll", "GetNativeSystemInfo", true},
        {u"advapi32.dll", "checktokenmembership", false},
        {u"advapi32.dll", "CreateWellKnownSid", false},
        {u"kernel32.dll", "CheckTokenMembership", false},
        {u"no separator", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(winsim::loader::IsMissing(missing, c.module, c.name), c.missing) << c.name;
}
} // namespace
