// The drivers' installation and removal through the driver programs of the "Drivers" folder,
// and the mapping of the programs' exit codes to result codes.
#include "FirewallInstaller.h"
#include "FirewallInstallerShared.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Platform.h"
#include "KvComn_Process.h"
#include "KvComn_Reg.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"
#include "RX_Utility.h"

namespace Level = KvCommon::TraceLevel;
namespace Reg = KvCommon::Storage::Reg;
using namespace FirewallInstaller;

namespace
{

constexpr WCHAR kInfKey[] = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall";
constexpr WCHAR kProductKey[] = u"Software\\Korvalenti\\Brindlex";
constexpr WCHAR kCurrentVersionKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion";
constexpr WCHAR kRunOnceKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr WCHAR kDevicePathPrefix[] = u"%SystemRoot%\\inf;";

// The exit codes of the driver programs.
constexpr DWORD kExitRebootRequired = 0x20010001;
constexpr DWORD kExitDeleteOemInf = 0xA0010100;
constexpr DWORD kExitCreateRunOnce = 0xA0010200;
constexpr DWORD kExitRestartFirst = 0xA0010400;
// An installer that keeps answering with the two recoverable codes in turn is not run again
// without end.
constexpr int kMaxInstallAttempts = 4;

bool IsFailureExitCode(DWORD dwExitCode)
{
    return (dwExitCode & 0x80000000) != 0;
}

// A command line holds at most 32,767 characters with its terminating null.
constexpr size_t kMaxCommandLine = 32767;

// A major version that can stand unquoted as one argument of a command line.
bool IsPlainArgument(const std::u16string& strText)
{
    return strText.find_first_of(u" \t\"\\") == std::u16string::npos;
}

// A failed store of a driver's value, logged: its result code.
HRESULT StoreFailed(LPCWSTR pszOperation, LPCWSTR pszKey, LPCWSTR pszName, DWORD dwError)
{
    KVTRACE(Level::Failure,
            u"*** CKvPfwInstaller::%s() - KvCommon::Storage::Reg::StoreValueWithAllAccess() failed. [%s][%s][0x%08x]",
            pszOperation, pszKey, pszName, dwError);
    return HRESULT_FROM_WIN32(dwError);
}

HRESULT StoreDword(LPCWSTR pszOperation, LPCWSTR pszKey, LPCWSTR pszName, const DWORD& dwValue)
{
    DWORD dwError = ERROR_SUCCESS;
    if (!Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, pszKey, pszName, &dwValue, 0, &dwError))
        return StoreFailed(pszOperation, pszKey, pszName, dwError);
    return RX::Result::kSuccess;
}

// A driver's saved settings written back: "DebugCtrl" when not 0, "TraceFilePath" when not
// empty, with the type it had.
HRESULT StoreDriverSettings(LPCWSTR pszOperation, LPCWSTR pszKey, const DWORD& dwDebugCtrl,
                            const std::u16string& strTraceFilePath, DWORD dwTraceFilePathType)
{
    if (dwDebugCtrl != 0)
    {
        HRESULT hr = StoreDword(pszOperation, pszKey, u"DebugCtrl", dwDebugCtrl);
        if (FAILED(hr))
            return hr;
    }
    DWORD dwError = ERROR_SUCCESS;
    if (!strTraceFilePath.empty() &&
        !Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, pszKey, u"TraceFilePath", strTraceFilePath,
                                      dwTraceFilePathType, 0, &dwError))
        return StoreFailed(pszOperation, pszKey, u"TraceFilePath", dwError);
    return RX::Result::kSuccess;
}

// Deletes session counts of the "KvCfw" driver that a failed install had written.
void DeleteCfwSessionCounts(std::initializer_list<LPCWSTR> names)
{
    for (LPCWSTR pszName : names)
    {
        DWORD dwError = ERROR_SUCCESS;
        if (!Reg::DeleteEntry(HKEY_LOCAL_MACHINE, kCfwParameters, pszName, 0, &dwError))
            KVTRACE(Level::Failure,
                    u"*** CKvPfwInstaller::InstallCfwDriver() - KvCommon::Storage::Reg::DeleteEntry() failed. "
                    u"[%s][%s][0x%08x]",
                    kCfwParameters, pszName, dwError);
    }
}

// Formats a command line; false (with the exception's line logged) when it cannot be formatted.
template <typename... Args>
bool FormatCommand(std::u16string& strOut, LPCWSTR pszException, LPCWSTR pszFormat, const Args&... args)
{
    try
    {
        if (KvCommon::String::Format(strOut, pszFormat, args.c_str()...))
            return true;
    }
    catch (KvCommon::String::Exception* e)
    {
        delete e;
    }
    KVTRACE(Level::Failure, pszException);
    return false;
}
} // namespace

HRESULT CKvPfwInstaller::RunDriverProgram(LPCWSTR pszOperation, const std::u16string& strCommandLine,
                                          DWORD* pdwExitCode)
{
    const KvCommon::AccessControl::SecurityAttributes attributes(KvCommon::AccessControl::ObjectType::Process, false);
    const bool bShowWindow = false;
    DWORD dwError = ERROR_SUCCESS;
    if (!KvCommon::Process::InvokeProcessSynchForConsole(attributes, strCommandLine, &bShowWindow, pdwExitCode,
                                                         INFINITE, &dwError))
    {
        KVTRACE(Level::Failure,
                u"*** CKvPfwInstaller::%s() - KvCommon::Process::InvokeProcessSynchForConsole(%s) failed. [0x%08x]",
                pszOperation, strCommandLine.c_str(), dwError);
        return HRESULT_FROM_WIN32(dwError);
    }
    return RX::Result::kSuccess;
}

HRESULT CKvPfwInstaller::UninstallDriver(bool bFixedKey)
{
    const bool bVistaOrLater = KvCommon::Platform::CheckOsType(kOsVistaOrLater);
    HRESULT hr = bVistaOrLater ? UninstallWfpAndLwfDriver(bFixedKey) : UninstallCfwDriver();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UninstallDriver() - this->%s() failed. [0x%08x]",
                bVistaOrLater ? u"UninstallWfpAndLwfDriver" : u"UninstallCfwDriver", hr);
    return hr;
}

HRESULT CKvPfwInstaller::InstallDriver()
{
    const bool bVistaOrLater = KvCommon::Platform::CheckOsType(kOsVistaOrLater);
    HRESULT hr = bVistaOrLater ? InstallWfpAndLwfDriver() : InstallCfwDriver();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::InstallDriver() - this->%s() failed. [0x%08x]",
                bVistaOrLater ? u"InstallWfpAndLwfDriver" : u"InstallCfwDriver", hr);
    return hr;
}

HRESULT CKvPfwInstaller::GetInstalledVersionInfKey(std::u16string& strInfKey)
{
    DWORD dwError = ERROR_SUCCESS;
    const std::u16string strVersion = Reg::QueryValue(HKEY_LOCAL_MACHINE, kProductKey, u"Version", u"", 0, &dwError);
    if (dwError != ERROR_SUCCESS && dwError != ERROR_FILE_NOT_FOUND)
    {
        KVTRACE(Level::Failure,
                u"*** CKvPfwInstaller::UninstallWfpAndLwfDriver() - KvCommon::Storage::Reg::QueryValue() failed. "
                u"[0x%08x]",
                dwError);
        return HRESULT_FROM_WIN32(dwError);
    }
    if (strVersion.empty())
    {
        KVTRACE(Level::Failure, u"CKvPfwInstaller::UninstallWfpAndLwfDriver() - tszInstalledVersion is empty...");
        return RX::Result::kFailed;
    }
    std::u16string strMajor;
    // A version beginning with "." has no major number (the helper would take the minor).
    const HRESULT hrMajor = strVersion.front() == u'.' ? RX::Result::kEmptyArgument
                                                       : RX::Utility::GetMajorVersionString(strVersion, strMajor);
    if (FAILED(hrMajor))
    {
        KVTRACE(Level::Failure, u"CKvPfwInstaller::UninstallWfpAndLwfDriver() - GetMajorVersionString() failed.[05%08x]",
                hrMajor);
        return hrMajor;
    }
    if (!IsPlainArgument(strMajor))
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UninstallWfpAndLwfDriver() - The major version was invalid. [%s]",
                strMajor.c_str());
        return RX::Result::kFailed;
    }
    strInfKey = std::u16string(kProductKey) + u"\\" + strMajor + u"\\RXSrv\\Firewall";
    // Both drivers' command lines must be formed before the first is removed.
    for (const auto& row : WfpAndLwfUninstallRows())
    {
        std::u16string strCommand;
        if (FAILED(FormatUninstallCommand(row[0], m_Param.DriverSrcPath, row[1], strInfKey, row[2], strCommand)))
        {
            KVTRACE(Level::Failure,
                    u"*** CKvPfwInstaller::UninstallWfpAndLwfDriver() - The major version was too long. [%u]",
                    static_cast<DWORD>(strMajor.size()));
            strInfKey.clear();
            return RX::Result::kFailed;
        }
    }
    return RX::Result::kSuccess;
}

std::vector<std::array<std::u16string, 3>> CKvPfwInstaller::WfpAndLwfUninstallRows() const
{
    std::u16string strWfpInf = m_Param.DriverSrcPath;
    KvCommon::String::AddBackslash(strWfpInf);
    strWfpInf += u"kvwfp.inf";
    KvCommon::String::AddQuotes(strWfpInf);
    return {{u"kvlwfins.exe", u"kvlwf", u"InfNameOfLwf"}, {u"kvwfpins.exe", strWfpInf, u"InfNameOfWfp"}};
}

HRESULT CKvPfwInstaller::FormatUninstallCommand(const std::u16string& strProgram, const std::u16string& strFolder,
                                                const std::u16string& strArgument1, const std::u16string& strArgument2,
                                                const std::u16string& strArgument3, std::u16string& strCommand)
{
    std::u16string strDirectory = strFolder;
    KvCommon::String::AddBackslash(strDirectory);
    if (!FormatCommand(strCommand, u"*** CKvPfwInstaller::UninstallDriver() - Got Exception.", u"\"%s%s\" -u %s %s %s",
                       strDirectory, strProgram, strArgument1, strArgument2, strArgument3))
        return RX::Result::kEmptyArgument;
    if (strCommand.size() >= kMaxCommandLine)
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UninstallDriver() - The command line was too long. [%u]",
                static_cast<DWORD>(strCommand.size()));
        return RX::Result::kEmptyArgument;
    }
    return RX::Result::kSuccess;
}

HRESULT CKvPfwInstaller::UninstallWfpAndLwfDriver(bool bFixedKey)
{
    HRESULT hr = RX::Result::kSuccess;
    std::u16string strInfKey = kInfKey;
    // A version the key cannot be taken from ends the uninstall before any driver is removed.
    if (!bFixedKey)
    {
        hr = GetInstalledVersionInfKey(strInfKey);
        if (FAILED(hr))
            return hr;
    }

    bool bRestart = false;
    for (const auto& row : WfpAndLwfUninstallRows())
    {
        // The second driver is removed even when the first failed.
        HRESULT hrDriver = UninstallDriver(row[0], m_Param.DriverSrcPath, row[1], strInfKey, row[2]);
        if (FAILED(hrDriver))
        {
            KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UninstallWfpAndLwfDriver() - this->UninstallDriver(%s) failed. [0x%08x]",
                    row[0].c_str(), hrDriver);
            if (!FAILED(hr))
                hr = hrDriver;
        }
        bRestart = bRestart || hrDriver == RX::Result::kRestartNeeded;
    }
    if (!FAILED(hr) && bRestart)
        hr = RX::Result::kRestartNeeded;
    return hr;
}

HRESULT CKvPfwInstaller::UninstallCfwDriver()
{
    HRESULT hr = UninstallDriver(u"jxdi.exe", m_Param.DriverSrcPath, u"kv_cfw", kInfKey, u"InfNameOfCfw");
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UninstallCfwDriver() - this->UninstallDriver() failed. [0x%08x]",
                hr);
    return hr;
}

HRESULT CKvPfwInstaller::UninstallDriver(const std::u16string& strProgram, const std::u16string& strFolder,
                                         const std::u16string& strArgument1, const std::u16string& strArgument2,
                                         const std::u16string& strArgument3)
{
    std::u16string strUninstallCommand;
    HRESULT hr = FormatUninstallCommand(strProgram, strFolder, strArgument1, strArgument2, strArgument3,
                                        strUninstallCommand);
    if (FAILED(hr))
        return hr;
    KVTRACE(Level::Fact, u"CKvPfwInstaller::UninstallDriver() - tszUninstallCommand: [%s]", strUninstallCommand.c_str());

    DWORD dwExitCode = 0;
    hr = RunDriverProgram(u"UninstallDriver", strUninstallCommand, &dwExitCode);
    if (FAILED(hr))
        return hr;
    KVTRACE(Level::Fact, u"CKvPfwInstaller::UninstallDriver() - ExitCode of uninstall: [0x%08x]", dwExitCode);
    if (IsFailureExitCode(dwExitCode))
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UninstallDriver() - Driver uninstall failed. [0x%08x]", dwExitCode);
        return RX::Result::kFailed;
    }
    if (dwExitCode == kExitRebootRequired)
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::UninstallDriver() - Reboot was required.");
        return RX::Result::kRestartNeeded;
    }
    return RX::Result::kSuccess;
}

HRESULT CKvPfwInstaller::DeleteOemInf(const std::u16string& strDeleteCommand)
{
    KVTRACE(Level::Fact, u"CKvPfwInstaller::InstallDriver() - Delete oem inf.");
    DWORD dwExitCode = 0;
    HRESULT hr = RunDriverProgram(u"InstallDriver", strDeleteCommand, &dwExitCode);
    if (FAILED(hr))
        return hr;
    KVTRACE(Level::Fact, u"CKvPfwInstaller::InstallDriver() - ExitCode of delete oem inf: [0x%08x]", dwExitCode);

    DWORD dwError = ERROR_SUCCESS;
    const std::u16string strOld =
        Reg::QueryValue(HKEY_LOCAL_MACHINE, kCurrentVersionKey, u"DevicePath", u"", 0, &dwError);
    KVTRACE(Level::Fact, u"CKvPfwInstaller::InstallDriver() - %s: %s, [0x%08x]", u"DevicePath", strOld.c_str(), dwError);
    // An unreadable value is left as it is: rewriting it from the empty default would lose it.
    if (!IsReadOrMissing(dwError))
    {
        KVTRACE(Level::Failure,
                u"*** CKvPfwInstaller::InstallDriver() - KvCommon::Storage::Reg::QueryValue(%s, %s) failed. [0x%08x]",
                kCurrentVersionKey, u"DevicePath", dwError);
        return RX::Result::kSuccess;
    }
    const std::u16string strPrefix = kDevicePathPrefix;
    if (KvCommon::String::IsEqual(strOld.substr(0, strPrefix.size()), strPrefix, true))
        return RX::Result::kSuccess;
    const std::u16string strDevicePath = strPrefix + strOld;
    KVTRACE(Level::Fact, u"CKvPfwInstaller::InstallDriver() - tszDevicePath: [%s]", strDevicePath.c_str());
    if (!Reg::StoreValueWithAllAccess(HKEY_LOCAL_MACHINE, kCurrentVersionKey, u"DevicePath", strDevicePath,
                                      REG_EXPAND_SZ, 0, &dwError))
        KVTRACE(Level::Failure,
                u"*** CKvPfwInstaller::InstallDriver() - KvCommon::Storage::Reg::StoreValueWithAllAccess(%s, %s) "
                u"failed. [0x%08x]",
                kCurrentVersionKey, u"DevicePath", dwError);
    return RX::Result::kSuccess;
}

HRESULT CKvPfwInstaller::CreateRunOnceKey()
{
    KVTRACE(Level::Fact, u"CKvPfwInstaller::InstallDriver() - Create runonce key.");
    DWORD dwError = ERROR_SUCCESS;
    if (!Reg::CreateKeyWithAllAccess(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, &dwError))
    {
        KVTRACE(Level::Failure,
                u"*** CKvPfwInstaller::InstallDriver() - KvCommon::Storage::Reg::CreateKeyWithAllAccess(%s) failed. "
                u"[0x%08x]",
                kRunOnceKey, dwError);
        return HRESULT_FROM_WIN32(dwError);
    }
    return RX::Result::kSuccess;
}

HRESULT CKvPfwInstaller::InstallDriver(const std::u16string& strProgram, const std::u16string& strFolder,
                                       const std::u16string& strInfFile, const std::u16string& strInfKey,
                                       const std::u16string& strInfValueName)
{
    std::u16string strDirectory = strFolder;
    KvCommon::String::AddBackslash(strDirectory);
    const LPCWSTR pszException = u"*** CKvPfwInstaller::InstallDriver() - Got Exception.";
    std::u16string strInstallCommand, strDeleteOemInfCommand;
    if (!FormatCommand(strInstallCommand, pszException, u"\"%s%s\" -i \"%s%s\" %s %s", strDirectory, strProgram,
                       strDirectory, strInfFile, strInfKey, strInfValueName) ||
        !FormatCommand(strDeleteOemInfCommand, pszException, u"\"%s%s\" -S", strDirectory, strProgram))
        return RX::Result::kEmptyArgument;
    KVTRACE(Level::Fact, u"CKvPfwInstaller::InstallDriver() - tszInstallCommand: [%s]", strInstallCommand.c_str());
    KVTRACE(Level::Fact, u"CKvPfwInstaller::InstallDriver() - tszDeleteOemInfCommand: [%s]",
            strDeleteOemInfCommand.c_str());

    DWORD dwPrevious = 0;
    for (int nAttempt = 1;; ++nAttempt)
    {
        DWORD dwExitCode = 0;
        HRESULT hr = RunDriverProgram(u"InstallDriver", strInstallCommand, &dwExitCode);
        if (FAILED(hr))
            return hr;
        KVTRACE(Level::Fact, u"CKvPfwInstaller::InstallDriver() - ExitCode of install: [0x%08x]", dwExitCode);
        if (!IsFailureExitCode(dwExitCode))
        {
            if (dwExitCode != kExitRebootRequired)
                return RX::Result::kSuccess;
            KVTRACE(Level::Failure, u"*** CKvPfwInstaller::InstallDriver() - Reboot was required.");
            return RX::Result::kRestartNeeded;
        }
        const bool bRecoverable = (dwExitCode == kExitDeleteOemInf || dwExitCode == kExitCreateRunOnce) &&
                                  dwExitCode != dwPrevious;
        if (bRecoverable && nAttempt < kMaxInstallAttempts)
        {
            hr = dwExitCode == kExitDeleteOemInf ? DeleteOemInf(strDeleteOemInfCommand) : CreateRunOnceKey();
            if (FAILED(hr))
                return hr;
            dwPrevious = dwExitCode;
            continue;
        }
        if (bRecoverable)
            KVTRACE(Level::Failure, u"*** CKvPfwInstaller::InstallDriver() - Too many install attempts. [%d]", nAttempt);
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::InstallDriver() - Driver install failed. [0x%08x]", dwExitCode);
        return dwExitCode == kExitRestartFirst ? RX::Result::kRestartBeforeInstall : RX::Result::kFailed;
    }
}

HRESULT CKvPfwInstaller::InstallWfpAndLwfDriver()
{
    HRESULT hr = StoreDriverSettings(u"InstallWfpAndLwfDriver", kLwfParameters, m_Param.LwfDebugCtrl,
                                     m_Param.LwfTraceFilePath, m_Param.LwfTraceFilePathType);
    if (SUCCEEDED(hr))
        hr = StoreDriverSettings(u"InstallWfpAndLwfDriver", kWfpParameters, m_Param.WfpDebugCtrl,
                                 m_Param.WfpTraceFilePath, m_Param.WfpTraceFilePathType);
    if (FAILED(hr))
        return hr;

    HRESULT hrLwf = InstallDriver(u"kvlwfins.exe", m_Param.DriverSrcPath, u"kvlwf.inf", kInfKey, u"InfNameOfLwf");
    if (FAILED(hrLwf))
        return hrLwf;
    HRESULT hrWfp = InstallDriver(u"kvwfpins.exe", m_Param.DriverSrcPath, u"kvwfp.inf", kInfKey, u"InfNameOfWfp");
    if (FAILED(hrWfp))
        return hrWfp;
    return hrLwf == RX::Result::kRestartNeeded || hrWfp == RX::Result::kRestartNeeded ? RX::Result::kRestartNeeded
                                                                                      : RX::Result::kSuccess;
}

HRESULT CKvPfwInstaller::InstallCfwDriver()
{
    LPCWSTR pszOperation = u"InstallCfwDriver";
    HRESULT hr = StoreDword(pszOperation, kCfwParameters, u"MaxBootSessionCount", m_Param.MaxBootSessionCount);
    if (FAILED(hr))
        return hr;
    hr = StoreDword(pszOperation, kCfwParameters, u"MaxSessionCount", m_Param.MaxSessionCount);
    if (FAILED(hr))
    {
        DeleteCfwSessionCounts({u"MaxBootSessionCount"});
        return hr;
    }
    hr = StoreDriverSettings(pszOperation, kCfwParameters, m_Param.CfwDebugCtrl, m_Param.CfwTraceFilePath,
                             m_Param.CfwTraceFilePathType);
    if (FAILED(hr))
        return hr;
    hr = InstallDriver(u"jxdi.exe", m_Param.DriverSrcPath, u"kv_cfw.inf", kInfKey, u"InfNameOfCfw");
    if (FAILED(hr))
        DeleteCfwSessionCounts({u"MaxBootSessionCount", u"MaxSessionCount"});
    return hr;
}
