#include "RXSuppUtil.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Reg.h"
#include "KvComn_String.h"
#include "RX_Utility.h"

#include <string>
#include <vector>

namespace Level = KvCommon::TraceLevel;

namespace
{
constexpr DWORD KV_MAJOR_VERSION = 2;
constexpr DWORD KV_MINOR_VERSION = 0;
constexpr WCHAR kProductKey[] = u"Software\\Korvalenti\\Brindlex";
constexpr WCHAR kVersionValue[] = u"Version";

// One decimal part of the version text into `value`; false, logged, when it is missing or no
// number.
bool ReadVersionPart(const std::vector<std::u16string>& parts, size_t index, LPCWSTR pszMissing,
                     LPCWSTR pszFound, DWORD& value)
{
    if (parts.size() <= index)
    {
        KVTRACE(Level::Failure, u"*** RXSuppUtil::GetInstalledVersion() - %s", pszMissing);
        return false;
    }
    KVTRACE(Level::Fact, pszFound, parts[index].c_str());
    if (!KvCommon::String::StrToUl(value, parts[index], 10))
    {
        KVTRACE(Level::Failure, u"*** RXSuppUtil::GetInstalledVersion() - KvCommon::String::StrToUl() failed.");
        return false;
    }
    return true;
}
} // namespace

namespace RXSuppUtil
{
bool GetInstalledVersion(DWORD* pulMajor, DWORD* pulMinor)
{
    KVTRACE(Level::EnterLeave, u"[Enter] RXSuppUtil::GetInstalledVersion()...");
    if (!pulMajor || !pulMinor)
    {
        KVTRACE(Level::Failure, u"*** RXSuppUtil::GetInstalledVersion() - an argument was invalid.");
        return false;
    }
    DWORD dwError = ERROR_SUCCESS;
    std::u16string strVersion =
        KvCommon::Storage::Reg::QueryValue(HKEY_LOCAL_MACHINE, kProductKey, kVersionValue, u"", 0, &dwError);
    KVTRACE(Level::Fact, u"*** RXSuppUtil::GetInstalledVersion() - %s: [%s], [0x%08x]", kVersionValue,
            strVersion.c_str(), dwError);
    if (strVersion.empty())
    {
        KVTRACE(Level::Failure, u"*** RXSuppUtil::GetInstalledVersion() - no version found.");
        return false;
    }
    *pulMajor = 0;
    *pulMinor = 0;
    std::vector<std::u16string> parts;
    TokenizeString(strVersion, parts, u".");
    if (!ReadVersionPart(parts, 0, u"no Major version.", u"*** Major [%s]", *pulMajor) ||
        !ReadVersionPart(parts, 1, u"no Minor version.", u"*** Minor [%s]", *pulMinor))
        return false;
    KVTRACE(Level::EnterLeave, u"[Leave] RXSuppUtil::GetInstalledVersion()...");
    return true;
}

bool IsInstalled(bool checkVersion)
{
    KVTRACE(Level::EnterLeave, u"[Enter] RXSuppUtil::IsInstalled()...");
    std::u16string strFolder = GetInstalledFolder();
    if (strFolder.empty())
    {
        KVTRACE(Level::Fact, u"*** RXSuppUtil::IsInstalled() - no installed path.");
        return false;
    }
    KVTRACE(Level::Fact, u"*** RXSuppUtil::IsInstalled() - installed path [%s]", strFolder.c_str());
    if (checkVersion)
    {
        DWORD ulMajor = 0, ulMinor = 0;
        if (!GetInstalledVersion(&ulMajor, &ulMinor))
        {
            KVTRACE(Level::Failure, u"*** RXSuppUtil::IsInstalled() - GetInstalledVersion() failed.");
            return false;
        }
        KVTRACE(Level::Fact, u"*** KV_MAJOR_VERSION [%d] KV_MINOR_VERSION [%d]", KV_MAJOR_VERSION, KV_MINOR_VERSION);
        if (ulMajor > KV_MAJOR_VERSION)
        {
            KVTRACE(Level::Failure, u"*** RXSuppUtil::IsInstalled() - KV_MAJOR_VERSION[%d] < ulMajor[%d]",
                    KV_MAJOR_VERSION, ulMajor);
            return false;
        }
        if (ulMajor == KV_MAJOR_VERSION && ulMinor > KV_MINOR_VERSION)
        {
            KVTRACE(Level::Failure, u"*** RXSuppUtil::IsInstalled() - KV_MINOR_VERSION[%d] < ulMinor[%d]",
                    KV_MINOR_VERSION, ulMinor);
            return false;
        }
    }
    KVTRACE(Level::EnterLeave, u"[Leave] RXSuppUtil::IsInstalled()...");
    return true;
}
} // namespace RXSuppUtil
