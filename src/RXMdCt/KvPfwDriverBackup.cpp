#include "KvPfwDriverBackup.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Reg.h"
#include "RX_ResultCodes.h"

#include <string>
#include <vector>

namespace Level = KvCommon::TraceLevel;
namespace Reg = KvCommon::Storage::Reg;
using namespace FirewallInstaller;

namespace
{
constexpr WCHAR kBackupKey[] = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall\\DriverBackup";
constexpr WCHAR kRestorePending[] = u"RestorePending";
constexpr WCHAR kTraceFilePath[] = u"TraceFilePath";

// A driver's saved values, under the backup key's subkey of its service name.
std::u16string SavedKey(const DriverSettings& driver)
{
    return std::u16string(kBackupKey) + u"\\" + driver.pszService;
}

HRESULT Failed(LPCWSTR pszOperation, LPCWSTR pszCall, const std::u16string& strKey, LPCWSTR pszName, DWORD dwError)
{
    KVTRACE(Level::Failure, u"*** CKvPfwDriverBackup::%s() - KvCommon::Storage::Reg::%s() failed. [%s][%s][0x%08x]",
            pszOperation, pszCall, strKey.c_str(), pszName, dwError);
    return dwError != ERROR_SUCCESS ? HRESULT_FROM_WIN32(dwError) : RX::Result::kFailed;
}

HRESULT StoreMark(DWORD dwPending, LPCWSTR pszOperation)
{
    DWORD dwError = ERROR_SUCCESS;
    if (!Reg::StoreValue(HKEY_LOCAL_MACHINE, kBackupKey, kRestorePending, &dwPending, 0, &dwError))
        return Failed(pszOperation, u"StoreValue", kBackupKey, kRestorePending, dwError);
    return RX::Result::kSuccess;
}

// Whether anything is saved for the driver: false only when its key is missing.
bool IsAnythingSaved(const DriverSettings& driver)
{
    std::vector<std::u16string> names;
    DWORD dwError = ERROR_SUCCESS;
    return Reg::EnumValues(names, HKEY_LOCAL_MACHINE, SavedKey(driver), 0, &dwError) ||
           dwError != ERROR_FILE_NOT_FOUND;
}
} // namespace

HRESULT CKvPfwDriverBackup::IsRestorePending(bool& bPending)
{
    const DWORD dwDefault = 0;
    DWORD dwError = ERROR_SUCCESS;
    const DWORD dwPending = Reg::QueryValue(HKEY_LOCAL_MACHINE, kBackupKey, kRestorePending, &dwDefault, 0, &dwError);
    if (dwError == ERROR_INVALID_DATA)
    {
        // A damaged mark: the saved settings may be the only copy, so they count as owed.
        bPending = false;
        for (const DriverSettings& driver : CurrentDrivers())
            bPending = bPending || IsAnythingSaved(driver);
        KVTRACE(Level::Failure,
                u"*** CKvPfwDriverBackup::IsRestorePending() - the mark is not a number, it is taken as %s. "
                u"[%s][%s][0x%08x]",
                bPending ? u"set" : u"clear", kBackupKey, kRestorePending, dwError);
        return RX::Result::kSuccess;
    }
    if (!IsReadOrMissing(dwError))
        return Failed(u"IsRestorePending", u"QueryValue", kBackupKey, kRestorePending, dwError);
    bPending = dwPending != 0;
    return RX::Result::kSuccess;
}

HRESULT CKvPfwDriverBackup::Save(const KvPfwInstallParam& param)
{
    for (const DriverSettings& driver : CurrentDrivers())
    {
        const std::u16string strKey = SavedKey(driver);
        DWORD dwError = ERROR_SUCCESS;
        for (const DriverDword& field : driver.dwords)
            if (!Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, strKey, field.pszName, &(param.*field.pField), 0,
                                              &dwError))
                return Failed(u"Save", u"StoreValueWithAllAccess", strKey, field.pszName, dwError);
        if (!Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, strKey, kTraceFilePath, param.*driver.pTraceFilePath,
                                          param.*driver.pTraceFilePathType, 0, &dwError))
            return Failed(u"Save", u"StoreValueWithAllAccess", strKey, kTraceFilePath, dwError);
    }
    return StoreMark(1, u"Save");
}

HRESULT CKvPfwDriverBackup::Load(const DriverSettings& driver, KvPfwInstallParam& param)
{
    const std::u16string strKey = SavedKey(driver);
    if (!IsAnythingSaved(driver))
        KVTRACE(Level::Failure,
                u"*** CKvPfwDriverBackup::Load() - nothing was saved for the driver, it is installed with the "
                u"defaults. [%s]",
                driver.pszService);
    DWORD dwError = ERROR_SUCCESS;
    for (const DriverDword& field : driver.dwords)
    {
        param.*field.pField = Reg::QueryValue(HKEY_LOCAL_MACHINE, strKey, field.pszName, &field.dwDefault, 0, &dwError);
        KVTRACE(Level::Fact, u"CKvPfwDriverBackup::Load() - [%s][%s][%u]", strKey.c_str(), field.pszName,
                param.*field.pField);
        if (!IsReadOrMissing(dwError))
            return Failed(u"Load", u"QueryValue", strKey, field.pszName, dwError);
    }
    DWORD dwType = REG_SZ;
    param.*driver.pTraceFilePath = Reg::QueryValue(HKEY_LOCAL_MACHINE, strKey, kTraceFilePath, u"", &dwType, 0, &dwError);
    param.*driver.pTraceFilePathType = dwType;
    KVTRACE(Level::Fact, u"CKvPfwDriverBackup::Load() [%s][%s][%s]", strKey.c_str(), kTraceFilePath,
            (param.*driver.pTraceFilePath).c_str());
    if (!IsReadOrMissing(dwError))
        return Failed(u"Load", u"QueryValue", strKey, kTraceFilePath, dwError);
    return RX::Result::kSuccess;
}

HRESULT CKvPfwDriverBackup::Complete()
{
    return StoreMark(0, u"Complete");
}
