// kvbmcli.dll: the engine's client library. A process initialises the client, connects to
// the engine's service "KVBMServer" (only while it runs), initialises the modules and opens
// contexts; a context's flag 0x12210001 puts a process id on the machine-wide exception list
// and 0x12210002 takes it off. Every call is journalled with its arguments and status.
//
// Settings (HKLM\Software\WinSim\Standins\kvbmcli.dll):
//   Fail      REG_MULTI_SZ: the exports that return the failure status 0xE0000001
//   Reports   N: while a context is open, a thread delivers N well-formed reports of each
//             category and report type to its callback and journals each status returned
#include "engine.h"
#include "reports.h"

#include <atomic>

using namespace kvbmcli;

namespace
{
std::atomic<bool> g_initialized{false};
std::atomic<bool> g_connected{false};
std::atomic<bool> g_modules{false};

// The journalled result of an export that takes no step of its own here.
Status Unsupported(const char* exportName, const std::string& arguments)
{
    return Finish(exportName, arguments, Failing(exportName) ? kFailure : kNotSupported);
}

// The failure status when "Fail" lists the export, else the step's own.
template <typename Step>
Status Call(const char* exportName, const std::string& arguments, Step step)
{
    return Finish(exportName, arguments, Failing(exportName) ? kFailure : step());
}
} // namespace

extern "C"
{
Status KVBM_Init()
{
    return Call("KVBM_Init", "", [] {
        g_initialized = true;
        return kOk;
    });
}

Status KVBM_Uninit()
{
    return Call("KVBM_Uninit", "", [] {
        if (!g_initialized)
            return kNotReady;
        CloseAllContexts();
        g_modules = false;
        g_connected = false;
        g_initialized = false;
        return kOk;
    });
}

Status KVBM_ConnectToKVBMServer(void (*callback)(DWORD, PVOID, PVOID))
{
    return Call("KVBM_ConnectToKVBMServer", Hex(reinterpret_cast<const void*>(callback)), [&] {
        if (!g_initialized)
            return kNotReady;
        if (!callback)
            return kBadArgument;
        if (!ServerRunning())
            return kNoServer;
        g_connected = true;
        return kOk;
    });
}

Status KVBM_InitializeModules()
{
    return Call("KVBM_InitializeModules", "", [] {
        if (!g_connected)
            return kNotReady;
        g_modules = true;
        return kOk;
    });
}

Status KVBM_DeInitializeModules()
{
    return Call("KVBM_DeInitializeModules", "", [] {
        if (!g_modules)
            return kNotReady;
        g_modules = false;
        return kOk;
    });
}

Status KVBM_InitializeContext(PVOID* context, DWORD flags, ReportCallback* callback, PVOID userData)
{
    const std::string arguments = Hex(context) + ", " + Hex(flags) + ", " +
                                  Hex(reinterpret_cast<const void*>(callback)) + ", " + Hex(userData);
    return Call("KVBM_InitializeContext", arguments, [&] {
        if (!g_modules)
            return kNotReady;
        return OpenContext(context, flags, callback, userData);
    });
}

Status KVBM_DeInitializeContext(PVOID context)
{
    return Call("KVBM_DeInitializeContext", Hex(context), [&] { return CloseContext(context); });
}

Status KVBM_SetFlagConfig(PVOID context, DWORD id, DWORD value)
{
    return Call("KVBM_SetFlagConfig", Hex(context) + ", " + Hex(id) + ", " + Hex(value), [&] {
        if (!IsOpen(context))
            return kBadArgument;
        if (id == 0x12210001)
            return AddException(value);
        if (id == 0x12210002)
            return RemoveException(value);
        return kNotSupported;
    });
}

Status TransferEventReportEx(PVOID rawReport, PVOID eventReport, DWORD version)
{
    return Call("TransferEventReportEx", Hex(rawReport) + ", " + Hex(eventReport) + ", " + Hex(version), [&] {
        return version == 1 && TransferEvent(rawReport, eventReport) ? kOk : kBadArgument;
    });
}

// The entry points the module controller binds but never calls.
Status KVBM_SetPreConfigInFlag(DWORD id, DWORD value)
{
    return Unsupported("KVBM_SetPreConfigInFlag", Hex(id) + ", " + Hex(value));
}
Status KVBM_SetPreConfigInString(DWORD id, LPCWSTR)
{
    return Unsupported("KVBM_SetPreConfigInString", Hex(id));
}
Status KVBM_SetPreConfigInMultiString(DWORD id, LPCWSTR)
{
    return Unsupported("KVBM_SetPreConfigInMultiString", Hex(id));
}
Status KVBM_SetPreConfigInBlob(DWORD id, const void*, DWORD size)
{
    return Unsupported("KVBM_SetPreConfigInBlob", Hex(id) + ", " + Hex(size));
}
Status KVBM_StartContext(PVOID context)
{
    return Unsupported("KVBM_StartContext", Hex(context));
}
Status KVBM_StopContext(PVOID context)
{
    return Unsupported("KVBM_StopContext", Hex(context));
}
Status KVBM_ExecuteCommand(PVOID context, DWORD command, const void*, DWORD, void*, DWORD*)
{
    return Unsupported("KVBM_ExecuteCommand", Hex(context) + ", " + Hex(command));
}
Status KVBM_GetFlagConfig(PVOID context, DWORD id, DWORD*)
{
    return Unsupported("KVBM_GetFlagConfig", Hex(context) + ", " + Hex(id));
}
Status KVBM_SetStringConfig(PVOID context, DWORD id, LPCWSTR)
{
    return Unsupported("KVBM_SetStringConfig", Hex(context) + ", " + Hex(id));
}
Status KVBM_GetStringConfig(PVOID context, DWORD id, LPWSTR, DWORD*)
{
    return Unsupported("KVBM_GetStringConfig", Hex(context) + ", " + Hex(id));
}
Status KVBM_SetMultiStringConfig(PVOID context, DWORD id, LPCWSTR)
{
    return Unsupported("KVBM_SetMultiStringConfig", Hex(context) + ", " + Hex(id));
}
Status KVBM_GetMultiStringConfig(PVOID context, DWORD id, LPWSTR, DWORD*)
{
    return Unsupported("KVBM_GetMultiStringConfig", Hex(context) + ", " + Hex(id));
}
Status KVBM_GetBlobConfig(PVOID context, DWORD id, void*, DWORD*)
{
    return Unsupported("KVBM_GetBlobConfig", Hex(context) + ", " + Hex(id));
}
Status KVBM_SetBlobConfig(PVOID context, DWORD id, const void*, DWORD size)
{
    return Unsupported("KVBM_SetBlobConfig", Hex(context) + ", " + Hex(id) + ", " + Hex(size));
}
Status KVBM_SetCLIConfig(PVOID context, DWORD id, const void*, DWORD size)
{
    return Unsupported("KVBM_SetCLIConfig", Hex(context) + ", " + Hex(id) + ", " + Hex(size));
}
Status KVBM_GetCLIConfig(PVOID context, DWORD id, void*, DWORD*)
{
    return Unsupported("KVBM_GetCLIConfig", Hex(context) + ", " + Hex(id));
}
Status TransferEventReport(PVOID rawReport, PVOID eventReport)
{
    return Unsupported("TransferEventReport", Hex(rawReport) + ", " + Hex(eventReport));
}
}
