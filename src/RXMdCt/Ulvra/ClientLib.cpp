#include "ClientLib.h"

#include "KvComn_DebugLog.h"

namespace Level = KvCommon::TraceLevel;

namespace Ulvra
{
ClientLib::ClientLib()
{
    Bind(false, nullptr);
}

ClientLib::~ClientLib()
{
    UnInitializeLibrary(nullptr);
}

bool ClientLib::Initialize(const std::u16string& modulePath)
{
    KVTRACE(Level::EnterLeave, u"[Enter] Ulvra::ClientLib::Initialize()...");
    if (modulePath.empty())
    {
        KVTRACE(Level::Failure, u"*** Ulvra::ClientLib::Initialize() - _tszModulePath was empty.");
        return false;
    }
    DWORD dwError = ERROR_SUCCESS;
    if (!InitializeLibrary(modulePath.c_str(), false, &dwError))
    {
        KVTRACE(Level::Failure, u"*** Ulvra::ClientLib::Initialize() - InitializeLibrary() failed. [0x%08x]", dwError);
        return false;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] Ulvra::ClientLib::Initialize()...");
    return true;
}

bool ClientLib::Uninitialize()
{
    DWORD dwError = ERROR_SUCCESS;
    if (!UnInitializeLibrary(&dwError))
    {
        KVTRACE(Level::Failure, u"*** Ulvra::ClientLib::Uninitialize() - UnInitializeLibrary() failed. [0x%08x]",
                dwError);
        return false;
    }
    return true;
}

bool ClientLib::Bind(bool bind, DWORD* error)
{
    return BindExports(bind,
                       {
                           {"KVBM_Init", m_pfnKVBM_Init},
                           {"KVBM_Uninit", m_pfnKVBM_Uninit},
                           {"KVBM_ConnectToKVBMServer", m_pfnKVBM_ConnectToKVBMServer},
                           {"KVBM_InitializeModules", m_pfnKVBM_InitializeModules},
                           {"KVBM_DeInitializeModules", m_pfnKVBM_DeInitializeModules},
                           {"KVBM_SetPreConfigInFlag", m_pfnKVBM_SetPreConfigInFlag},
                           {"KVBM_SetPreConfigInString", m_pfnKVBM_SetPreConfigInString},
                           {"KVBM_SetPreConfigInMultiString", m_pfnKVBM_SetPreConfigInMultiString},
                           {"KVBM_SetPreConfigInBlob", m_pfnKVBM_SetPreConfigInBlob},
                           {"KVBM_InitializeContext", m_pfnKVBM_InitializeContext},
                           {"KVBM_DeInitializeContext", m_pfnKVBM_DeInitializeContext},
                           {"KVBM_StartContext", m_pfnKVBM_StartContext},
                           {"KVBM_StopContext", m_pfnKVBM_StopContext},
                           {"KVBM_ExecuteCommand", m_pfnKVBM_ExecuteCommand},
                           {"KVBM_SetFlagConfig", m_pfnKVBM_SetFlagConfig},
                           {"KVBM_GetFlagConfig", m_pfnKVBM_GetFlagConfig},
                           {"KVBM_SetStringConfig", m_pfnKVBM_SetStringConfig},
                           {"KVBM_GetStringConfig", m_pfnKVBM_GetStringConfig},
                           {"KVBM_SetMultiStringConfig", m_pfnKVBM_SetMultiStringConfig},
                           {"KVBM_GetMultiStringConfig", m_pfnKVBM_GetMultiStringConfig},
                           {"KVBM_GetBlobConfig", m_pfnKVBM_GetBlobConfig},
                           {"KVBM_SetBlobConfig", m_pfnKVBM_SetBlobConfig},
                           {"KVBM_SetCLIConfig", m_pfnKVBM_SetCLIConfig},
                           {"KVBM_GetCLIConfig", m_pfnKVBM_GetCLIConfig},
                           {"TransferEventReport", m_pfnTransferEventReport},
                           {"TransferEventReportEx", m_pfnTransferEventReportEx},
                       },
                       error);
}
} // namespace Ulvra
