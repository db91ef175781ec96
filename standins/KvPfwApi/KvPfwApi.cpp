// KvPfwApi.dll: the firewall's API library. Every export journals its call with its
// arguments and result and returns 0, or 5 when its name is listed in the setting "Fail"
// (REG_MULTI_SZ) of HKLM\Software\WinSim\Standins\KvPfwApi.dll. Five of them act:
//   kvPfwIpv6Enable(reserved, enable)  records enable as the DWORD "Ipv6Enable" of that key
//   kvPfwSrvInstall(path, 0, 0)        registers the own-process service "KvPfw" from path,
//                                      protected (protected_service.h)
//   kvPfwSrvUninstall()                deletes it
//   kvPfwIsRunning(&running)           1 while it runs, else 0
//   kvPfwSrvStop()                     stops it and waits until it has stopped
// A call that fails on the machine returns the Windows error.
#include "behaviour_lists.h"
#include "protected_service.h"
#include "text.h"

#include <winsim/unique_handle.h>

#include <windows.h>

#include <string>

namespace
{
constexpr char16_t kServiceName[] = u"KvPfw";
constexpr INT32 kScriptedFailure = 5;
constexpr DWORD kStopWaitMs = 30000;

const standin::Behaviour& Settings()
{
    static const standin::Behaviour behaviour(STANDIN_FILE_NAME);
    return behaviour;
}

INT32 LastError()
{
    return static_cast<INT32>(::GetLastError());
}

// The call journalled as "name(arguments) = result"; a listed name fails without acting.
template <typename Act>
INT32 Call(const char16_t* name, const std::string& arguments, Act act)
{
    const INT32 result = standin::Listed(Settings(), u"Fail", name) ? kScriptedFailure : act();
    Settings().Journal(standin::Narrow(name) + "(" + arguments + ") = " + std::to_string(result));
    return result;
}

winsim::UniqueScHandle OpenFirewallService(DWORD access)
{
    winsim::UniqueScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    return winsim::UniqueScHandle(manager ? ::OpenServiceW(manager.Get(), kServiceName, access) : nullptr);
}

INT32 RecordIpv6(INT32 enable)
{
    winsim::UniqueKey key;
    const LSTATUS status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\Standins\\" STANDIN_FILE_NAME, 0,
                                             nullptr, 0, KEY_SET_VALUE, nullptr, key.Out(), nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    const DWORD value = static_cast<DWORD>(enable);
    return ::RegSetValueExW(key.Get(), u"Ipv6Enable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                            sizeof value);
}

INT32 Install(LPCWSTR path)
{
    if (!path || !*path)
        return ERROR_INVALID_PARAMETER;
    winsim::UniqueScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager)
        return LastError();
    const std::u16string image = u"\"" + std::u16string(path) + u"\"";
    winsim::UniqueScHandle service(::CreateServiceW(manager.Get(), kServiceName, u"Korvalenti Firewall Service", WRITE_DAC,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                      image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service)
        return LastError();
    return static_cast<INT32>(standin::ProtectService(service.Get()));
}

INT32 Uninstall()
{
    winsim::UniqueScHandle service = OpenFirewallService(DELETE);
    return service && ::DeleteService(service.Get()) ? ERROR_SUCCESS : LastError();
}

// The service's state; 0 when it cannot be read.
DWORD State(const winsim::UniqueScHandle& service)
{
    SERVICE_STATUS status{};
    return ::QueryServiceStatus(service.Get(), &status) ? status.dwCurrentState : 0;
}

INT32 IsRunning(INT32* running)
{
    if (!running)
        return ERROR_INVALID_PARAMETER;
    *running = 0;
    winsim::UniqueScHandle service = OpenFirewallService(SERVICE_QUERY_STATUS);
    if (!service)
        return ::GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? ERROR_SUCCESS : LastError();
    const DWORD state = State(service);
    if (state == 0)
        return LastError();
    *running = state == SERVICE_RUNNING ? 1 : 0;
    return ERROR_SUCCESS;
}

INT32 Stop()
{
    winsim::UniqueScHandle service = OpenFirewallService(SERVICE_STOP | SERVICE_QUERY_STATUS);
    if (!service)
        return LastError();
    SERVICE_STATUS status{};
    if (!::ControlService(service.Get(), SERVICE_CONTROL_STOP, &status) &&
        ::GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
        return LastError();
    for (DWORD waited = 0; State(service) != SERVICE_STOPPED; waited += 100)
    {
        if (waited >= kStopWaitMs)
            return ERROR_SERVICE_REQUEST_TIMEOUT;
        ::Sleep(100);
    }
    return ERROR_SUCCESS;
}
} // namespace

extern "C" INT32 kvPfwIpv6Enable(INT32 reserved, INT32 enable)
{
    return Call(u"kvPfwIpv6Enable", std::to_string(reserved) + ", " + std::to_string(enable),
                [&] { return RecordIpv6(enable); });
}

extern "C" INT32 kvPfwSrvInstall(LPCWSTR path, DWORD reserved1, DWORD reserved2)
{
    return Call(u"kvPfwSrvInstall",
                standin::Narrow(path ? path : u"(null)") + ", " + std::to_string(reserved1) + ", " +
                    std::to_string(reserved2),
                [&] { return Install(path); });
}

extern "C" INT32 kvPfwSrvUninstall()
{
    return Call(u"kvPfwSrvUninstall", "", Uninstall);
}

extern "C" INT32 kvPfwIsRunning(INT32* running)
{
    INT32 answer = 0;
    const INT32 result = Call(u"kvPfwIsRunning", "", [&] { return IsRunning(&answer); });
    Settings().Journal("kvPfwIsRunning answered " + std::to_string(answer));
    if (running)
        *running = answer;
    return result;
}

extern "C" INT32 kvPfwSrvStop()
{
    return Call(u"kvPfwSrvStop", "", Stop);
}

// The exports the product only binds.
#define KVPFW_BOUND_ONLY(name)                                                                         \
    extern "C" INT32 name()                                                                            \
    {                                                                                                  \
        return Call(u## #name, "", [] { return 0; });                                                  \
    }
KVPFW_BOUND_ONLY(kvPfwSrvStart)
KVPFW_BOUND_ONLY(kvPfwInitialize)
KVPFW_BOUND_ONLY(kvPfwFinalize)
KVPFW_BOUND_ONLY(kvPfwIsInstalled)
KVPFW_BOUND_ONLY(kvPfwIsIpv6Enabled)
KVPFW_BOUND_ONLY(kvPfwGetCfwProtocolStatus)
KVPFW_BOUND_ONLY(kvPfwSetWSCInfo)
KVPFW_BOUND_ONLY(kvPfwGetVersion)
KVPFW_BOUND_ONLY(kvPfwGetVersionEx)
KVPFW_BOUND_ONLY(kvPfwGetAdapterInfo)
KVPFW_BOUND_ONLY(kvPfwGetIPAddress)
KVPFW_BOUND_ONLY(kvPfwSetCfwDebugLog)
KVPFW_BOUND_ONLY(kvPfwGetDriverStatus)
KVPFW_BOUND_ONLY(kvPfwFwEnable)
KVPFW_BOUND_ONLY(kvPfwFwIsEnabled)
KVPFW_BOUND_ONLY(kvPfwFwEmergencyLock)
KVPFW_BOUND_ONLY(kvPfwFwIsEmergencyLocked)
KVPFW_BOUND_ONLY(kvPfwFwSetEvent)
KVPFW_BOUND_ONLY(kvPfwApfInitialize)
KVPFW_BOUND_ONLY(kvPfwApfEnableEvent)
KVPFW_BOUND_ONLY(kvPfwApfIsEventEnabled)
KVPFW_BOUND_ONLY(kvPfwApfGetHash)
KVPFW_BOUND_ONLY(kvPfwAppfEnableNfc)
KVPFW_BOUND_ONLY(kvPfwAppfIsNfcEnabled)
KVPFW_BOUND_ONLY(kvPfwRulUpdateHashValue)
KVPFW_BOUND_ONLY(kvPfwRulActivateRuleSet)
KVPFW_BOUND_ONLY(kvPfwRulGetActiveRuleSet)
KVPFW_BOUND_ONLY(kvPfwRulAddRuleSet)
KVPFW_BOUND_ONLY(kvPfwRulDeleteRuleSet)
KVPFW_BOUND_ONLY(kvPfwRulEditRuleSet)
KVPFW_BOUND_ONLY(kvPfwRulGetRuleSetIndex)
KVPFW_BOUND_ONLY(kvPfwRulGetRuleSet)
KVPFW_BOUND_ONLY(kvPfwRulAdd)
KVPFW_BOUND_ONLY(kvPfwRulAddToTop)
KVPFW_BOUND_ONLY(kvPfwRulAddToBottom)
KVPFW_BOUND_ONLY(kvPfwRulDelete)
KVPFW_BOUND_ONLY(kvPfwRulEdit)
KVPFW_BOUND_ONLY(kvPfwRulGet)
KVPFW_BOUND_ONLY(kvPfwNblGetList)
KVPFW_BOUND_ONLY(kvPfwStiEnable)
KVPFW_BOUND_ONLY(kvPfwStiIsEnabled)
KVPFW_BOUND_ONLY(kvPfwStiClear)
KVPFW_BOUND_ONLY(kvPfwStiGetInfo)
KVPFW_BOUND_ONLY(kvPfwIdsEnableEvent)
KVPFW_BOUND_ONLY(kvPfwIdsIsEventEnabled)
KVPFW_BOUND_ONLY(kvPfwIdsSetState)
KVPFW_BOUND_ONLY(kvPfwIdsGetState)
KVPFW_BOUND_ONLY(kvPfwIpcEnableEvent)
KVPFW_BOUND_ONLY(kvPfwIpcIsEventEnabled)
KVPFW_BOUND_ONLY(kvPfwNicEnableEvent)
KVPFW_BOUND_ONLY(kvPfwNicIsEventEnabled)
KVPFW_BOUND_ONLY(kvPfwLocEnableEvent)
KVPFW_BOUND_ONLY(kvPfwLocIsEventEnabled)
KVPFW_BOUND_ONLY(kvPfwLocGetLastInfo)
KVPFW_BOUND_ONLY(kvPfwGssEnable)
KVPFW_BOUND_ONLY(kvPfwGssIsEnabled)
KVPFW_BOUND_ONLY(kvPfwGssEnableEvent)
KVPFW_BOUND_ONLY(kvPfwGssIsEventEnabled)
KVPFW_BOUND_ONLY(kvPfwGssLoadPattern)
KVPFW_BOUND_ONLY(kvPfwGssUnloadPattern)
KVPFW_BOUND_ONLY(kvPfwGssGetLastPattern)
KVPFW_BOUND_ONLY(kvPfwGssGetVirusName)
KVPFW_BOUND_ONLY(kvPfwGssSetLeavePatternCount)
KVPFW_BOUND_ONLY(kvPfwGssSetExceptLimit)
KVPFW_BOUND_ONLY(kvPfwGssGetExceptLimit)
KVPFW_BOUND_ONLY(kvPfwGssAddExceptRule)
KVPFW_BOUND_ONLY(kvPfwGssDeleteExceptRuleRange)
KVPFW_BOUND_ONLY(kvPfwGssPassModeEnable)
KVPFW_BOUND_ONLY(kvPfwGssPassModeIsEnabled)
KVPFW_BOUND_ONLY(kvPfwAppListEnable)
KVPFW_BOUND_ONLY(kvPfwAppListIsEnabled)
KVPFW_BOUND_ONLY(kvPfwAppListSetAskMode)
KVPFW_BOUND_ONLY(kvPfwAppListSetWhiteListType)
KVPFW_BOUND_ONLY(kvPfwAppListGetWhiteListType)
KVPFW_BOUND_ONLY(kvPfwSetSrvProtection)
KVPFW_BOUND_ONLY(kvPfwGetSrvProtection)
KVPFW_BOUND_ONLY(kvPfwSrvChangeStartType)
KVPFW_BOUND_ONLY(kvPfwTeredoSetEnable)
KVPFW_BOUND_ONLY(kvPfwTeredoIsEnable)
KVPFW_BOUND_ONLY(kvPfwNdfInstall)
KVPFW_BOUND_ONLY(kvPfwNdfUninstall)
KVPFW_BOUND_ONLY(kvPfwNdfSetString)
KVPFW_BOUND_ONLY(kvPfwDebugLogSet)
KVPFW_BOUND_ONLY(kvPfwDebugLogGet)
