// Loading library files: errors, reference counts, DllMain, exports and file names.
#include <windows.h>

#include "test_accounts.h"
#include "testlib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{

struct FreeModule
{
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using ModulePtr = std::unique_ptr<std::remove_pointer_t<HMODULE>, FreeModule>;

// An export as the function type it has.
template <typename Fn>
Fn* Proc(HMODULE module, LPCSTR name)
{
    return reinterpret_cast<Fn*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

int EnvNumber(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}

// An ELF header of a 64-bit shared object for another machine.
std::string ForeignElf()
{
    std::string header(64, '\0');
    header.replace(0, 4, "\x7f" "ELF");
    header[4] = 2;    // 64-bit
    header[5] = 1;    // little-endian
    header[6] = 1;    // version
    header[16] = 3;   // ET_DYN
    header[18] = 0x28; // EM_ARM
    return header;
}

TEST(LoaderLibrary, FailuresGiveTheWindowsErrors)
{
    struct Case
    {
        const char* name;
        std::u16string path;
        DWORD error;
    };
    std::filesystem::create_directories(rxtest::MachineFile("Errors", "Folder.dll"));
    const Case cases[] = {
        {"missing file", u"C:\\Errors\\Nothing.dll", ERROR_MOD_NOT_FOUND},
        {"missing folder", u"C:\\NoFolder\\Nothing.dll", ERROR_MOD_NOT_FOUND},
        {"folder", u"C:\\Errors\\Folder.dll", ERROR_MOD_NOT_FOUND},
        {"bare name found nowhere", u"NoSuchLibrary.dll", ERROR_MOD_NOT_FOUND},
        {"empty name", u"", ERROR_MOD_NOT_FOUND},
        {"text file", rxtest::Place("Errors", "Text.dll", "MZ not an ELF file"), ERROR_BAD_EXE_FORMAT},
        {"empty file", rxtest::Place("Errors", "Empty.dll", ""), ERROR_BAD_EXE_FORMAT},
        {"other machine", rxtest::Place("Errors", "Arm.dll", ForeignElf()), ERROR_BAD_EXE_FORMAT},
    };
    for (const auto& c : cases)
    {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.path.c_str()), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(LoaderLibrary, TheCallerNeedsTheRightToRunTheLibrary)
{
    std::u16string path = rxtest::InstallTestLib("Guarded");
    for (const auto& c : rxtest::ExecuteCases(u"S-1-5-21-7-7-7-1502"))
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(rxtest::SetFileDacl(path, c.dacl), static_cast<DWORD>(ERROR_SUCCESS));
        ModulePtr module;
        DWORD error;
        {
            rxtest::ActAs user(c.user);
            ASSERT_TRUE(user.Ok());
            SetLastError(0);
            module.reset(LoadLibraryW(path.c_str()));
            error = GetLastError();
        }
        EXPECT_EQ(module != nullptr, c.allowed) << error;
        if (!module)
        {
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
    }
}

TEST(LoaderLibrary, SameFileGivesSameHandleAndLastFreeUnloads)
{
    auto path = rxtest::InstallTestLib("Counted");
    HMODULE first = LoadLibraryW(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadLibraryW(u"c:/COUNTED/testlib.DLL"), first) << "another spelling of the same file";
    EXPECT_EQ(GetModuleHandleW(path.c_str()), first);

    auto calls = Proc<int()>(first, "TestLib_Calls");
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls(), 1);
    int detached = EnvNumber(rxtest::kDetached);

    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(calls(), 2) << "one reference left: still loaded";
    EXPECT_EQ(EnvNumber(rxtest::kDetached), detached);

    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(EnvNumber(rxtest::kDetached), detached + 1);
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(first, "TestLib_Calls"), nullptr);
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    ModulePtr again(LoadLibraryW(path.c_str()));
    ASSERT_NE(again, nullptr);
    auto fresh = Proc<int()>(again.get(), "TestLib_Calls");
    EXPECT_EQ(fresh(), 1) << "the library was unloaded and loaded anew";
}

TEST(LoaderLibrary, FailingDllMainGivesInitFailedAndLeavesNothingLoaded)
{
    auto path = rxtest::InstallTestLib("Failing");
    setenv(rxtest::kFailAttach, "1", 1);
    int detached = EnvNumber(rxtest::kDetached);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(EnvNumber(rxtest::kDetached), detached + 1);
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);

    ModulePtr loaded(LoadLibraryW(path.c_str())); // the count is used up
    EXPECT_NE(loaded, nullptr);
}

TEST(LoaderLibrary, AnyExtensionLoadsAndExportsAreTheLibrarysOwn)
{
    ModulePtr module(LoadLibraryW(rxtest::InstallTestLib("Exports", "Helper.ocx").c_str()));
    ASSERT_NE(module, nullptr);
    auto add = Proc<int(int, int)>(module.get(), "TestLib_Add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);

    struct Case
    {
        const char* name;
        LPCSTR proc;
    };
    const Case missing[] = {
        {"not exported", "TestLib_Nothing"},
        {"case differs", "testlib_add"},
        {"exported by a dependency only", "CloseHandle"},
        {"an ordinal", reinterpret_cast<LPCSTR>(uintptr_t{1})},
    };
    for (const auto& c : missing)
    {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module.get(), c.proc), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << c.name;
    }
}

TEST(LoaderLibrary, BareNamesAreSearchedForAndFoundLoaded)
{
    rxtest::InstallTestLib("Windows\\System32", "SearchLib.dll");
    ModulePtr module(LoadLibraryW(u"SearchLib"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandleW(u"SEARCHLIB.DLL"), module.get());

    WCHAR name[MAX_PATH] = {};
    std::u16string expected = u"C:\\Windows\\System32\\SearchLib.dll";
    EXPECT_EQ(GetModuleFileNameW(module.get(), name, MAX_PATH), expected.size());
    EXPECT_EQ(std::u16string(name), expected);

    WCHAR small[8] = {};
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(module.get(), small, 8), 8u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(small), expected.substr(0, 7));
}
} // namespace
