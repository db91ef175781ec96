// The engine's settings kept across a reinstall: the backup and the restore of the engine's
// registry keys, exact to the byte, and the failures that stop them.
#include "RX_ResultCodes.h"
#include "ULVRAServiceController.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <winsim/unique_handle.h>

#include <map>
#include <string>

namespace
{
using namespace RX::Result;
using Values = std::map<std::u16string, std::pair<DWORD, std::string>>; // name: type and bytes

constexpr const char16_t* kUlvra = u"SOFTWARE\\Korvalenti\\ULVRA";
constexpr const char16_t* kServerParameters = u"SYSTEM\\CurrentControlSet\\Services\\KVBMServer\\Parameters";
constexpr const char16_t* kBackup = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\UlvraManager\\Backup";

std::u16string BackupOf(const char16_t* row)
{
    return std::u16string(kBackup) + u"\\" + row;
}

void Write(const std::u16string& key, const Values& values)
{
    winsim::UniqueKey opened;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                opened.Out(), nullptr),
              ERROR_SUCCESS);
    for (const auto& [name, value] : values)
        ASSERT_EQ(::RegSetValueExW(opened.Get(), name.c_str(), 0, value.first,
                                   reinterpret_cast<const BYTE*>(value.second.data()),
                                   static_cast<DWORD>(value.second.size())),
                  ERROR_SUCCESS);
}

// The key's values; empty when it is missing.
Values Read(const std::u16string& key)
{
    Values values;
    winsim::UniqueKey opened;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, opened.Out()) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index)
    {
        char16_t name[256];
        BYTE data[512];
        DWORD length = 256, type = 0, size = sizeof data;
        if (::RegEnumValueW(opened.Get(), index, name, &length, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        values[std::u16string(name, length)] = {type, std::string(reinterpret_cast<char*>(data), size)};
    }
    return values;
}

bool Exists(const std::u16string& key)
{
    winsim::UniqueKey opened;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, opened.Out()) == ERROR_SUCCESS;
}

void Protect(const std::u16string& key, const char16_t* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    winsim::UniqueLocal owned(descriptor);
    winsim::UniqueKey opened;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, WRITE_DAC, opened.Out()), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetKeySecurity(opened.Get(), DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
}

std::string Utf16(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Each test starts from a machine without the engine's keys and their backup, whatever the
// test before it in the process left there (protected keys too).
class RegistryBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char16_t* key : {kUlvra, kServerParameters, kBackup})
            rxtest::RemoveTree(HKEY_LOCAL_MACHINE, key);
        for (const char16_t* service : {u"kvcomm", u"kvactmon", u"kvevtmgr"})
            rxtest::RemoveTree(HKEY_LOCAL_MACHINE,
                               u"SYSTEM\\CurrentControlSet\\services\\" + std::u16string(service) + u"\\Parameters");
    }
};

const Values kEveryType = {
    {u"sz", {REG_SZ, Utf16(std::u16string(u"text\0", 5))}},
    {u"sz without terminator", {REG_SZ, Utf16(u"ab")}},
    {u"expand", {REG_EXPAND_SZ, Utf16(std::u16string(u"%ProgramFiles%\\x\0", 17))}},
    {u"multi", {REG_MULTI_SZ, Utf16(std::u16string(u"a\0bc\0\0", 6))}},
    {u"dword", {REG_DWORD, std::string("\x05\x00\x00\x00", 4)}},
    {u"qword", {REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)}},
    {u"binary", {REG_BINARY, std::string("\x00\xff\x00\x7f\x01", 5)}},
    {u"empty binary", {REG_BINARY, std::string()}},
    {u"none", {REG_NONE, std::string("\x01", 1)}},
    {u"", {REG_SZ, Utf16(std::u16string(u"default\0", 8))}},
};

TEST_F(RegistryBackup, EveryValueAndNestedKeyIsCopiedAndBroughtBack)
{
    const std::u16string nested = std::u16string(kUlvra) + u"\\Rules\\Default";
    Write(kUlvra, kEveryType);
    Write(nested, {{u"Enabled", {REG_DWORD, std::string("\x01\x00\x00\x00", 4)}}});
    Write(BackupOf(u"ULVRA"), {{u"Stale", {REG_SZ, Utf16(u"old")}}});
    Write(BackupOf(u"ULVRA\\Gone"), {{u"Stale", {REG_SZ, Utf16(u"old")}}});

    ASSERT_EQ(CULVRAServiceController::BackupRegistrySettings(), kSuccess);
    EXPECT_EQ(Read(BackupOf(u"ULVRA")), kEveryType) << "exact bytes, the stale value gone";
    EXPECT_EQ(Read(BackupOf(u"ULVRA\\Rules\\Default")), Read(nested));
    EXPECT_FALSE(Exists(BackupOf(u"ULVRA\\Gone")));
    EXPECT_FALSE(Exists(BackupOf(u"KVBMServer\\Parameters"))) << "a missing engine key leaves no backup";

    // A fresh install: the keys gone, then values of its own, one of them under a kept name.
    ASSERT_EQ(::RegDeleteKeyW(HKEY_LOCAL_MACHINE, nested.c_str()), ERROR_SUCCESS);
    ASSERT_EQ(::RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::u16string(kUlvra) + u"\\Rules").c_str()), ERROR_SUCCESS);
    ASSERT_EQ(::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUlvra), ERROR_SUCCESS);
    Write(kUlvra, {{u"dword", {REG_DWORD, std::string("\x01\x00\x00\x00", 4)}},
                   {u"fresh", {REG_DWORD, std::string("\x01\x00\x00\x00", 4)}}});

    ASSERT_EQ(CULVRAServiceController::RestoreRegistrySettings(), kSuccess);
    Values expected = kEveryType;
    expected[u"fresh"] = {REG_DWORD, std::string("\x01\x00\x00\x00", 4)};
    EXPECT_EQ(Read(kUlvra), expected) << "the kept values back, the install's own beside them";
    EXPECT_EQ(Read(nested), Read(BackupOf(u"ULVRA\\Rules\\Default")));
    EXPECT_EQ(Read(BackupOf(u"ULVRA")), kEveryType) << "the backup stays";
    EXPECT_FALSE(Exists(kServerParameters)) << "nothing to restore";
}

// From the step that may take the settings away until the restore completes, the backup is
// the only sure copy of the settings: a second backup keeps it whole, whatever the engine
// keys hold by then. Before that step the engine keys are the settings, and a second backup
// replaces the first.
TEST_F(RegistryBackup, ABackupIsKeptUntilItsRestoreCompletes)
{
    const Values saved = {{u"LogLevel", {REG_DWORD, std::string("\x05\x00\x00\x00", 4)}}};
    const Values fresh = {{u"LogLevel", {REG_DWORD, std::string("\x01\x00\x00\x00", 4)}}};
    const Values changed = {{u"LogLevel", {REG_DWORD, std::string("\x09\x00\x00\x00", 4)}}};
    Write(kServerParameters, changed);
    ASSERT_EQ(CULVRAServiceController::BackupRegistrySettings(), kSuccess);
    EXPECT_EQ(Read(kBackup).count(u"RestorePending"), 0u) << "no restore owed yet";
    Write(kServerParameters, saved);
    ASSERT_EQ(CULVRAServiceController::BackupRegistrySettings(), kSuccess);
    EXPECT_EQ(Read(BackupOf(u"KVBMServer\\Parameters")), saved) << "replaced while no restore is owed";
    ASSERT_EQ(CULVRAServiceController::MarkRestoreOwed(), kSuccess);
    EXPECT_EQ(Read(kBackup).at(u"RestorePending").second, std::string("\x01\x00\x00\x00", 4));

    Write(kServerParameters, fresh);
    ASSERT_EQ(CULVRAServiceController::BackupRegistrySettings(), kSuccess);
    EXPECT_EQ(Read(BackupOf(u"KVBMServer\\Parameters")), saved) << "not replaced before its restore";
    ASSERT_EQ(CULVRAServiceController::RestoreRegistrySettings(), kSuccess);
    EXPECT_EQ(Read(kServerParameters), saved);
    EXPECT_EQ(Read(kBackup).at(u"RestorePending").second, std::string("\x00\x00\x00\x00", 4));

    // Restored: the engine keys are the settings again, and a key gone since stays gone.
    ASSERT_EQ(::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kServerParameters), ERROR_SUCCESS);
    ASSERT_EQ(CULVRAServiceController::BackupRegistrySettings(), kSuccess);
    EXPECT_FALSE(Exists(BackupOf(u"KVBMServer\\Parameters")));
}

TEST_F(RegistryBackup, ABackupWhoseStateCannotBeReadIsLeftAlone)
{
    const Values saved = {{u"LogLevel", {REG_DWORD, std::string("\x05\x00\x00\x00", 4)}}};
    Write(kUlvra, kEveryType);
    Write(BackupOf(u"ULVRA"), saved);
    Protect(kBackup, u"D:(D;;KR;;;WD)(A;;KA;;;WD)");
    EXPECT_EQ(CULVRAServiceController::BackupRegistrySettings(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    Protect(kBackup, u"D:(A;;KA;;;WD)");
    EXPECT_EQ(Read(BackupOf(u"ULVRA")), saved);
}

TEST_F(RegistryBackup, ABackupKeyThatCannotBeDeletedStopsTheBackup)
{
    Write(kUlvra, kEveryType);
    Write(kServerParameters, kEveryType);
    Write(BackupOf(u"ULVRA"), {{u"Stale", {REG_SZ, Utf16(u"old")}}});
    Protect(BackupOf(u"ULVRA"), u"D:(D;;SD;;;WD)(A;;KA;;;WD)");
    EXPECT_EQ(CULVRAServiceController::BackupRegistrySettings(), kFailed);
    EXPECT_FALSE(Exists(BackupOf(u"KVBMServer\\Parameters"))) << "the rows after it are not processed";
}

TEST_F(RegistryBackup, AKeyThatCannotBeWrittenStopsTheRestore)
{
    Write(BackupOf(u"ULVRA"), kEveryType);
    Write(BackupOf(u"KVBMServer\\Parameters"), kEveryType);
    Write(BackupOf(u"kvcomm\\Parameters"), kEveryType);
    Write(kServerParameters, {});
    Protect(kServerParameters, u"D:(D;;KW;;;WD)(A;;KR;;;WD)");
    EXPECT_EQ(CULVRAServiceController::RestoreRegistrySettings(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Read(kUlvra), kEveryType) << "the rows before it restored";
    EXPECT_FALSE(Exists(u"SYSTEM\\CurrentControlSet\\services\\kvcomm\\Parameters")) << "the rows after it not";
}
} // namespace
