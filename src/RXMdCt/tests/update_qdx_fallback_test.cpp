// The fallback of a firewall-driver update that failed after the drivers were removed: the
// managed-mode updater's error code, the stream-scan switch-off and its stamp, and the exit
// code, whatever the fallback's steps find.
#include "RXMdCt.h"

#include "firewall_machine.h"

#include "RX_ResultCodes.h"

#include <filesystem>

namespace
{
using namespace firewall_test;

constexpr const char16_t* kStreamScan = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall\\StreamScan";
constexpr const char16_t* kManagedModeUpdate = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\ManagedMode\\Update";

bool HasStamp()
{
    winsim::UniqueKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kStreamScan, 0, KEY_QUERY_VALUE, key.Out()) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    ULONGLONG stamp = 0;
    DWORD size = sizeof stamp;
    return RegQueryValueExW(key.Get(), u"LastUpdateTimeOfEnable", nullptr, &type, reinterpret_cast<BYTE*>(&stamp),
                            &size) == ERROR_SUCCESS &&
           type == REG_QWORD && stamp != 0;
}

// The key, created when missing, refusing every write of the Administrators.
void DenyWrites(const char16_t* path)
{
    winsim::UniqueKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, WRITE_DAC, nullptr, key.Out(), nullptr),
              ERROR_SUCCESS);
    winsim::UniqueLocal descriptor;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:P(D;;KW;;;BA)(A;;KR;;;BA)(A;;KA;;;SY)",
                                                                     SDDL_REVISION_1, descriptor.Out(), nullptr));
    ASSERT_EQ(RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, descriptor.Get()), ERROR_SUCCESS);
}

TEST_F(FirewallMachine, FallbackOfAFailedUpdate)
{
    struct Row
    {
        const char* name;
        std::optional<DWORD> enableBefore; // nothing: the value is missing
        bool keyMissing;
        bool errorCodeDenied;
        std::optional<DWORD> errorCodeAfter;
        DWORD enableAfter;
        bool stamped;
    };
    const Row rows[] = {
        {"stream scan key missing", {}, true, false, 27, 0, true},
        {"Enable missing", {}, false, false, 27, 0, true},
        {"Enable 0: already off", 0, false, false, 27, 0, false},
        {"Enable 5 counts as on", 5, false, false, 27, 0, true},
        {"ErrorCode cannot be stored", 1, false, true, {}, 0, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Restore();
        SetList(StandinKey("KvPfwApi.dll"), u"Fail", {u"kvPfwIpv6Enable"});
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kManagedModeUpdate);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kStreamScan);
        if (!row.keyMissing)
            SetDword(kStreamScan, u"Other", 1);
        if (row.enableBefore)
            SetDword(kStreamScan, u"Enable", *row.enableBefore);
        if (row.errorCodeDenied)
            DenyWrites(kManagedModeUpdate);

        EXPECT_EQ(Hex(theApp.UpdateQDXDriverAction()), Hex(RX::Result::kUpdateFailed));
        EXPECT_EQ(Dword(kManagedModeUpdate, u"ErrorCode"), row.errorCodeAfter);
        EXPECT_EQ(Dword(kStreamScan, u"Enable"), row.enableAfter);
        EXPECT_EQ(HasStamp(), row.stamped);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kManagedModeUpdate);
    }
}

TEST_F(FirewallMachine, AnUpdateThatCannotStartTouchesNoFallbackValue)
{
    const auto library = std::filesystem::path(std::getenv("WINSIM_PREFIX")) / "drive_c" / "Program Files" /
                         "Korvalenti" / "Brindlex" / "KvPfwApi.dll";
    std::filesystem::rename(library, library.string() + ".away");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kStreamScan);
    const HRESULT exitCode = theApp.UpdateQDXDriverAction();
    std::filesystem::rename(library.string() + ".away", library);
    EXPECT_EQ(Hex(exitCode), Hex(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)));
    EXPECT_EQ(Dword(kManagedModeUpdate, u"ErrorCode"), std::nullopt);
    EXPECT_FALSE(KeyExists(kStreamScan));
    EXPECT_TRUE(Runs("kvlwfins.exe").empty());
}
} // namespace
