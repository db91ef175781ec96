// The installer's construction and the loading of the firewall API library.
#include "FirewallInstaller.h"

#include "KvComn_DebugLog.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"

namespace Level = KvCommon::TraceLevel;

CFirewallInstaller::CFirewallInstaller(const std::u16string& strModulePath) : m_strModulePath(strModulePath)
{
    KvCommon::String::AddBackslash(m_strModulePath);
}

CFirewallInstaller::~CFirewallInstaller() = default;

CKvPfwInstaller::CKvPfwInstaller(const std::u16string& strModulePath, const KvPfwInstallParam& param)
    : CFirewallInstaller(strModulePath), m_Param(param)
{
}

CKvPfwInstaller::~CKvPfwInstaller() = default;

HRESULT CKvPfwInstaller::Initialize()
{
    if (m_cLibrary.IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::Initialize() - this->m_cLibrary.IsInitialized() returned true.");
        return RX::Result::kInvalidState;
    }
    DWORD dwError = ERROR_SUCCESS;
    if (!m_cLibrary.Initialize(m_Param.ModulePath, &dwError))
    {
        KVTRACE(Level::Failure, u"*** CKvPfwInstaller::Initialize() - this->m_cLibrary.Initialize(%s) failed. [0x%08x]",
                m_Param.ModulePath.c_str(), dwError);
        return HRESULT_FROM_WIN32(dwError);
    }
    return RX::Result::kSuccess;
}

HRESULT CKvPfwInstaller::Uninitialize()
{
    if (!m_cLibrary.IsInitialized())
    {
        KVTRACE(Level::Fact, u"CKvPfwInstaller::Uninitialize() - this->m_cLibrary.IsInitialized() returned false.");
        return RX::Result::kSuccess;
    }
    DWORD dwError = ERROR_SUCCESS;
    if (!m_cLibrary.Uninitialize(&dwError))
        return HRESULT_FROM_WIN32(dwError);
    return RX::Result::kSuccess;
}
