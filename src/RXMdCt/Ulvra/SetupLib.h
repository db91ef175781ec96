// The engine's setup library "kvengdrv.dll", bound at run time: its 17 entry points in binding
// order, every one required. The engine-service controller calls seven of them; the others
// are bound so that a library lacking one is refused as a whole.
#pragma once

#include "KvComn_Library.h"

#include <windows.h>

#include <string>

namespace Ulvra
{
class SetupLib : public KvCommon::Library::Wrapper
{
public:
    // The boolean entry points answer non-zero for success; KVAV_StartServiceEx answers a
    // status, 0 for success.
    using KVAV_InstallServiceFn = BOOL(DWORD service);
    using KVAV_UnInstallServiceFn = BOOL(DWORD service);
    using KVAV_SetServiceStartTypeFn = BOOL(DWORD service, DWORD startType);
    using KVAV_SetServiceStartTypeExFn = BOOL(DWORD service, DWORD startType, DWORD flags);
    using KVAV_InstallServiceExFn = BOOL(DWORD service, DWORD flags);
    using KVAV_UnInstallServiceExFn = BOOL(DWORD service, DWORD flags);
    using KVAV_StartServiceFn = BOOL(DWORD service);
    using KVAV_StartServiceExFn = DWORD(DWORD driverType);
    using KVAV_StopServiceFn = BOOL(DWORD service);
    using KVAV_QueryServiceInformationFn = BOOL(DWORD service, DWORD* installed, DWORD flags);
    using KVAV_ConfigureFn = BOOL(DWORD mode, LPCWSTR driversFolder);
    using KVAV_SetKvBmSrvPathFn = BOOL(LPCWSTR servicePath);
    using KVAV_SetKvBmSrvDescriptionFn = BOOL(LPCWSTR description);
    using KVAV_QueryServiceHomeDirectoryFn = BOOL(LPWSTR folder, DWORD length);
    using KVAV_InstallPluginFn = BOOL(LPCWSTR plugin);
    using KVAV_UnInstallPluginFn = BOOL(LPCWSTR plugin);
    using KVAV_IntegrityCheckFn = BOOL(DWORD flags);

    SetupLib();
    ~SetupLib() override;

    // Loads and binds the library at the path, without retrying; false for an empty path or
    // a library that cannot be loaded or lacks an entry point (each logged).
    bool Initialize(const std::u16string& modulePath);
    // Resolves (true) or clears (false) all 17 entry points.
    bool Bind(bool bind, DWORD* error) override;

    KVAV_InstallServiceFn* m_pfnKVAV_InstallService;
    KVAV_UnInstallServiceFn* m_pfnKVAV_UnInstallService;
    KVAV_SetServiceStartTypeFn* m_pfnKVAV_SetServiceStartType;
    KVAV_SetServiceStartTypeExFn* m_pfnKVAV_SetServiceStartTypeEx;
    KVAV_InstallServiceExFn* m_pfnKVAV_InstallServiceEx;
    KVAV_UnInstallServiceExFn* m_pfnKVAV_UnInstallServiceEx;
    KVAV_StartServiceFn* m_pfnKVAV_StartService;
    KVAV_StartServiceExFn* m_pfnKVAV_StartServiceEx;
    KVAV_StopServiceFn* m_pfnKVAV_StopService;
    KVAV_QueryServiceInformationFn* m_pfnKVAV_QueryServiceInformation;
    KVAV_ConfigureFn* m_pfnKVAV_Configure;
    KVAV_SetKvBmSrvPathFn* m_pfnKVAV_SetKvBmSrvPath;
    KVAV_SetKvBmSrvDescriptionFn* m_pfnKVAV_SetKvBmSrvDescription;
    KVAV_QueryServiceHomeDirectoryFn* m_pfnKVAV_QueryServiceHomeDirectory;
    KVAV_InstallPluginFn* m_pfnKVAV_InstallPlugin;
    KVAV_UnInstallPluginFn* m_pfnKVAV_UnInstallPlugin;
    KVAV_IntegrityCheckFn* m_pfnKVAV_IntegrityCheck;
};
} // namespace Ulvra
