#include "SetupLib.h"

#include "KvComn_DebugLog.h"

namespace Level = KvCommon::TraceLevel;

namespace Ulvra
{
SetupLib::SetupLib()
{
    Bind(false, nullptr);
}

SetupLib::~SetupLib()
{
    UnInitializeLibrary(nullptr);
}

bool SetupLib::Initialize(const std::u16string& modulePath)
{
    if (modulePath.empty())
    {
        KVTRACE(Level::Failure, u"*** SetupLib::Initialize() - _tszModuleName was empty.");
        return false;
    }
    DWORD dwError = ERROR_SUCCESS;
    if (!InitializeLibrary(modulePath.c_str(), false, &dwError))
    {
        KVTRACE(Level::Failure, u"*** SetupLib::Initialize() - InitializeLibrary() failed. [0x%08x]", dwError);
        return false;
    }
    return true;
}

bool SetupLib::Bind(bool bind, DWORD* error)
{
    return BindExports(bind,
                       {
                           {"KVAV_InstallService", m_pfnKVAV_InstallService},
                           {"KVAV_UnInstallService", m_pfnKVAV_UnInstallService},
                           {"KVAV_SetServiceStartType", m_pfnKVAV_SetServiceStartType},
                           {"KVAV_SetServiceStartTypeEx", m_pfnKVAV_SetServiceStartTypeEx},
                           {"KVAV_InstallServiceEx", m_pfnKVAV_InstallServiceEx},
                           {"KVAV_UnInstallServiceEx", m_pfnKVAV_UnInstallServiceEx},
                           {"KVAV_StartService", m_pfnKVAV_StartService},
                           {"KVAV_StartServiceEx", m_pfnKVAV_StartServiceEx},
                           {"KVAV_StopService", m_pfnKVAV_StopService},
                           {"KVAV_QueryServiceInformation", m_pfnKVAV_QueryServiceInformation},
                           {"KVAV_Configure", m_pfnKVAV_Configure},
                           {"KVAV_SetKvBmSrvPath", m_pfnKVAV_SetKvBmSrvPath},
                           {"KVAV_SetKvBmSrvDescription", m_pfnKVAV_SetKvBmSrvDescription},
                           {"KVAV_QueryServiceHomeDirectory", m_pfnKVAV_QueryServiceHomeDirectory},
                           {"KVAV_InstallPlugin", m_pfnKVAV_InstallPlugin},
                           {"KVAV_UnInstallPlugin", m_pfnKVAV_UnInstallPlugin},
                           {"KVAV_IntegrityCheck", m_pfnKVAV_IntegrityCheck},
                       },
                       error);
}
} // namespace Ulvra
