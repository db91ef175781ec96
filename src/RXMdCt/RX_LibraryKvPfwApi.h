// The firewall API library "KvPfwApi.dll", bound at run time from the installation folder.
// Every one of its 89 exports must bind before the library counts as initialised, although
// the installer calls only five of them: the IPv6 switch, and the service's install,
// uninstall, running test and stop. Every export returns 0 on success.
#pragma once

#include "KvComn_Library.h"

#include <windows.h>

#include <string>

namespace RX::Library
{
// The exports in their binding order; X(name, type) once per export.
#define RX_KVPFW_EXPORTS(X)                                                                            \
    X(kvPfwSrvInstall, SrvInstallFn) X(kvPfwSrvUninstall, VoidFn) X(kvPfwSrvStart, UnusedFn)          \
    X(kvPfwSrvStop, VoidFn) X(kvPfwInitialize, UnusedFn) X(kvPfwFinalize, UnusedFn)                   \
    X(kvPfwIsInstalled, UnusedFn) X(kvPfwIsRunning, IsRunningFn) X(kvPfwIsIpv6Enabled, UnusedFn)      \
    X(kvPfwIpv6Enable, Ipv6EnableFn) X(kvPfwGetCfwProtocolStatus, UnusedFn)                           \
    X(kvPfwSetWSCInfo, UnusedFn) X(kvPfwGetVersion, UnusedFn) X(kvPfwGetVersionEx, UnusedFn)          \
    X(kvPfwGetAdapterInfo, UnusedFn) X(kvPfwGetIPAddress, UnusedFn) X(kvPfwSetCfwDebugLog, UnusedFn)  \
    X(kvPfwGetDriverStatus, UnusedFn) X(kvPfwFwEnable, UnusedFn) X(kvPfwFwIsEnabled, UnusedFn)        \
    X(kvPfwFwEmergencyLock, UnusedFn) X(kvPfwFwIsEmergencyLocked, UnusedFn)                           \
    X(kvPfwFwSetEvent, UnusedFn) X(kvPfwApfInitialize, UnusedFn) X(kvPfwApfEnableEvent, UnusedFn)     \
    X(kvPfwApfIsEventEnabled, UnusedFn) X(kvPfwApfGetHash, UnusedFn) X(kvPfwAppfEnableNfc, UnusedFn)  \
    X(kvPfwAppfIsNfcEnabled, UnusedFn) X(kvPfwRulUpdateHashValue, UnusedFn)                           \
    X(kvPfwRulActivateRuleSet, UnusedFn) X(kvPfwRulGetActiveRuleSet, UnusedFn)                        \
    X(kvPfwRulAddRuleSet, UnusedFn) X(kvPfwRulDeleteRuleSet, UnusedFn) X(kvPfwRulEditRuleSet, UnusedFn) \
    X(kvPfwRulGetRuleSetIndex, UnusedFn) X(kvPfwRulGetRuleSet, UnusedFn) X(kvPfwRulAdd, UnusedFn)     \
    X(kvPfwRulAddToTop, UnusedFn) X(kvPfwRulAddToBottom, UnusedFn) X(kvPfwRulDelete, UnusedFn)        \
    X(kvPfwRulEdit, UnusedFn) X(kvPfwRulGet, UnusedFn) X(kvPfwNblGetList, UnusedFn)                   \
    X(kvPfwStiEnable, UnusedFn) X(kvPfwStiIsEnabled, UnusedFn) X(kvPfwStiClear, UnusedFn)             \
    X(kvPfwStiGetInfo, UnusedFn) X(kvPfwIdsEnableEvent, UnusedFn) X(kvPfwIdsIsEventEnabled, UnusedFn) \
    X(kvPfwIdsSetState, UnusedFn) X(kvPfwIdsGetState, UnusedFn) X(kvPfwIpcEnableEvent, UnusedFn)      \
    X(kvPfwIpcIsEventEnabled, UnusedFn) X(kvPfwNicEnableEvent, UnusedFn)                              \
    X(kvPfwNicIsEventEnabled, UnusedFn) X(kvPfwLocEnableEvent, UnusedFn)                              \
    X(kvPfwLocIsEventEnabled, UnusedFn) X(kvPfwLocGetLastInfo, UnusedFn) X(kvPfwGssEnable, UnusedFn)  \
    X(kvPfwGssIsEnabled, UnusedFn) X(kvPfwGssEnableEvent, UnusedFn) X(kvPfwGssIsEventEnabled, UnusedFn) \
    X(kvPfwGssLoadPattern, UnusedFn) X(kvPfwGssUnloadPattern, UnusedFn)                               \
    X(kvPfwGssGetLastPattern, UnusedFn) X(kvPfwGssGetVirusName, UnusedFn)                             \
    X(kvPfwGssSetLeavePatternCount, UnusedFn) X(kvPfwGssSetExceptLimit, UnusedFn)                     \
    X(kvPfwGssGetExceptLimit, UnusedFn) X(kvPfwGssAddExceptRule, UnusedFn)                            \
    X(kvPfwGssDeleteExceptRuleRange, UnusedFn) X(kvPfwGssPassModeEnable, UnusedFn)                    \
    X(kvPfwGssPassModeIsEnabled, UnusedFn) X(kvPfwAppListEnable, UnusedFn)                            \
    X(kvPfwAppListIsEnabled, UnusedFn) X(kvPfwAppListSetAskMode, UnusedFn)                            \
    X(kvPfwAppListSetWhiteListType, UnusedFn) X(kvPfwAppListGetWhiteListType, UnusedFn)               \
    X(kvPfwSetSrvProtection, UnusedFn) X(kvPfwGetSrvProtection, UnusedFn)                             \
    X(kvPfwSrvChangeStartType, UnusedFn) X(kvPfwTeredoSetEnable, UnusedFn)                            \
    X(kvPfwTeredoIsEnable, UnusedFn) X(kvPfwNdfInstall, UnusedFn) X(kvPfwNdfUninstall, UnusedFn)      \
    X(kvPfwNdfSetString, UnusedFn) X(kvPfwDebugLogSet, UnusedFn) X(kvPfwDebugLogGet, UnusedFn)

class KvPfwApiLib : public KvCommon::Library::Wrapper
{
public:
    // The entry points the installer calls; the rest are bound and never called.
    using SrvInstallFn = INT32 WINAPI(LPCWSTR servicePath, DWORD reserved1, DWORD reserved2);
    using VoidFn = INT32 WINAPI();
    using IsRunningFn = INT32 WINAPI(INT32* running);
    using Ipv6EnableFn = INT32 WINAPI(INT32 reserved, INT32 enable);
    using UnusedFn = INT32 WINAPI();

    KvPfwApiLib();
    ~KvPfwApiLib() override;

    // Loads "KvPfwApi.dll" from the folder (a backslash added when missing), without retry,
    // and binds it: 87 for an empty folder, 5010 when initialised already, else the load
    // error or that of the last export that did not bind. A library that loads but does not
    // bind stays held until the object is destroyed.
    bool Initialize(const std::u16string& folder, DWORD* error = nullptr);
    // Frees the library; 6 when not initialised.
    bool Uninitialize(DWORD* error = nullptr);
    // Binds every export in table order (every name is tried; the error is that of the last
    // one that failed), or clears them all.
    bool Bind(bool bind, DWORD* error) override;

#define RX_KVPFW_MEMBER(name, type) type* name = nullptr;
    RX_KVPFW_EXPORTS(RX_KVPFW_MEMBER)
#undef RX_KVPFW_MEMBER
};
} // namespace RX::Library
