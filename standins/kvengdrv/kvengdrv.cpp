// kvengdrv.dll: the engine's setup library. KVAV_SetKvBmSrvPath and KVAV_Configure remember
// the engine's program and the drivers folder for the install; KVAV_QueryServiceInformation
// answers whether any of the engine's services exists; KVAV_StopService stops the engine's services;
// KVAV_UnInstallServiceEx deletes "KVBMServer", "kvcomm", "kvactmon" and "kvevtmgr" (their
// registry keys go with them); KVAV_InstallServiceEx creates them again with fresh
// "Parameters"; KVAV_StartServiceEx starts "KVBMServer". Every call is journalled with its
// arguments and result.
//
// Settings (HKLM\Software\WinSim\Standins\kvengdrv.dll):
//   Fail       REG_MULTI_SZ: the exports that fail (0, or the status 0xE0000001 of
//              KVAV_StartServiceEx)
//   KillAfter  REG_MULTI_SZ: the exports after which the calling process is ended at once
//              (TerminateProcess, exit code 9), as if it were killed there
//   KillInside REG_MULTI_SZ: the exports inside which it is ended so, with the service
//              handles they opened still open (KVAV_UnInstallServiceEx: once it marked the
//              last engine service for deletion, or the "KillInsideAfter"-th when that is set)
//   KillInsideAfter REG_DWORD: the number of services KVAV_UnInstallServiceEx deletes before
//              it is ended inside it (an uninstall cut off half-way)
#include "engine_services.h"
#include "text.h"

#include <cstdio>
#include <string>

using namespace kvengdrv;

namespace
{
constexpr DWORD kFailedStart = 0xE0000001;
constexpr DWORD kStartFailed = 0xE0000003; // the service manager refused the start
constexpr UINT kKilled = 9;

// The install's settings, as the last calls gave them.
std::u16string g_serverPath;
std::u16string g_driversFolder;

std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

std::string Quoted(LPCWSTR text)
{
    return text ? "\"" + standin::Narrow(text) + "\"" : "null";
}

bool Failing(const char* exportName)
{
    return Settings().Lists(u"Fail", standin::Wide(exportName));
}

// The result an export returns: `failed` when "Fail" lists it, else the step's own;
// journalled as "<export>(<arguments>) = <result>". When "KillAfter" lists it, the process
// ends there instead of returning.
template <typename Step>
DWORD Call(const char* exportName, const std::string& arguments, DWORD failed, Step step)
{
    const DWORD result = Failing(exportName) ? failed : step();
    Settings().Journal(std::string(exportName) + "(" + arguments + ") = " + Hex(result));
    if (Settings().Lists(u"KillAfter", standin::Wide(exportName)))
    {
        Settings().Journal(std::string("killed after ") + exportName);
        ::TerminateProcess(::GetCurrentProcess(), kKilled);
    }
    return result;
}

// An entry point the module controller binds but never calls.
BOOL Unsupported(const char* exportName, const std::string& arguments)
{
    return static_cast<BOOL>(Call(exportName, arguments, FALSE, [] { return FALSE; }));
}
} // namespace

extern "C"
{
BOOL KVAV_SetKvBmSrvPath(LPCWSTR servicePath)
{
    return static_cast<BOOL>(Call("KVAV_SetKvBmSrvPath", Quoted(servicePath), FALSE, [&]() -> DWORD {
        if (!servicePath || !*servicePath)
            return FALSE;
        g_serverPath = servicePath;
        return TRUE;
    }));
}

BOOL KVAV_Configure(DWORD mode, LPCWSTR driversFolder)
{
    return static_cast<BOOL>(Call("KVAV_Configure", Hex(mode) + ", " + Quoted(driversFolder), FALSE, [&]() -> DWORD {
        if (!driversFolder || !*driversFolder)
            return FALSE;
        g_driversFolder = driversFolder;
        return TRUE;
    }));
}

BOOL KVAV_QueryServiceInformation(DWORD service, DWORD* installed, DWORD flags)
{
    const std::string arguments = Hex(service) + ", " + (installed ? "&value" : "null") + ", " + Hex(flags);
    return static_cast<BOOL>(Call("KVAV_QueryServiceInformation", arguments, FALSE, [&]() -> DWORD {
        if (!installed)
            return FALSE;
        *installed = AnyServiceExists() ? 1 : 0;
        return TRUE;
    }));
}

BOOL KVAV_StopService(DWORD service)
{
    return static_cast<BOOL>(Call("KVAV_StopService", Hex(service), FALSE, [] { return StopAll() ? TRUE : FALSE; }));
}

BOOL KVAV_UnInstallServiceEx(DWORD service, DWORD flags)
{
    return static_cast<BOOL>(Call("KVAV_UnInstallServiceEx", Hex(service) + ", " + Hex(flags), FALSE,
                                  [] {
                                      const bool kill = Settings().Lists(u"KillInside", u"KVAV_UnInstallServiceEx");
                                      return DeleteAll(kill ? Settings().Dword(u"KillInsideAfter", 4) : 0) ? TRUE
                                                                                                          : FALSE;
                                  }));
}

BOOL KVAV_InstallServiceEx(DWORD service, DWORD flags)
{
    return static_cast<BOOL>(Call("KVAV_InstallServiceEx", Hex(service) + ", " + Hex(flags), FALSE, []() -> DWORD {
        if (g_serverPath.empty() || g_driversFolder.empty())
            return FALSE; // neither the program nor the folder given
        return CreateAll(g_serverPath, g_driversFolder) ? TRUE : FALSE;
    }));
}

DWORD KVAV_StartServiceEx(DWORD driverType)
{
    return Call("KVAV_StartServiceEx", Hex(driverType), kFailedStart, [] {
        const DWORD error = StartServer();
        if (error != ERROR_SUCCESS)
            Settings().Journal("cannot start KVBMServer: " + std::to_string(error));
        return error == ERROR_SUCCESS ? 0 : kStartFailed;
    });
}

BOOL KVAV_InstallService(DWORD service)
{
    return Unsupported("KVAV_InstallService", Hex(service));
}
BOOL KVAV_UnInstallService(DWORD service)
{
    return Unsupported("KVAV_UnInstallService", Hex(service));
}
BOOL KVAV_SetServiceStartType(DWORD service, DWORD startType)
{
    return Unsupported("KVAV_SetServiceStartType", Hex(service) + ", " + Hex(startType));
}
BOOL KVAV_SetServiceStartTypeEx(DWORD service, DWORD startType, DWORD flags)
{
    return Unsupported("KVAV_SetServiceStartTypeEx", Hex(service) + ", " + Hex(startType) + ", " + Hex(flags));
}
BOOL KVAV_StartService(DWORD service)
{
    return Unsupported("KVAV_StartService", Hex(service));
}
BOOL KVAV_SetKvBmSrvDescription(LPCWSTR description)
{
    return Unsupported("KVAV_SetKvBmSrvDescription", Quoted(description));
}
BOOL KVAV_QueryServiceHomeDirectory(LPWSTR, DWORD length)
{
    return Unsupported("KVAV_QueryServiceHomeDirectory", Hex(length));
}
BOOL KVAV_InstallPlugin(LPCWSTR plugin)
{
    return Unsupported("KVAV_InstallPlugin", Quoted(plugin));
}
BOOL KVAV_UnInstallPlugin(LPCWSTR plugin)
{
    return Unsupported("KVAV_UnInstallPlugin", Quoted(plugin));
}
BOOL KVAV_IntegrityCheck(DWORD flags)
{
    return Unsupported("KVAV_IntegrityCheck", Hex(flags));
}
}
