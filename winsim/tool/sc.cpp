// `winsim sc query|queryex|qc|create|config|delete|start|stop|sdshow|sdset NAME ...`: the machine's
// services in the syntax and output of Windows sc.exe. Options are written "name= value", the
// blank part of the syntax as for sc.exe ("name=value" is refused); a failure prints "[SC] <call> FAILED <code>:" with Windows' message
// and ends with the status that stands for the error code (ExitStatus).
#include "command.h"
#include "reg_tree.h"
#include "sc_text.h"
#include "system_message.h"

#include "core/text.h"

#include <errhandlingapi.h>
#include <minwinbase.h>
#include <sddl.h>
#include <winsvc.h>
#include <winsim/unique_handle.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace winsim::tool::sc
{
namespace
{
using Handle = winsim::UniqueScHandle;

std::u16string Wide(const std::string& s)
{
    return text::FromUtf8(s);
}

std::string Narrow(const WCHAR* s)
{
    return s ? text::ToUtf8(s) : std::string();
}

int Failed(const char* call, DWORD error)
{
    std::printf("[SC] %s FAILED %lu:\n\n%s\n\n", call, static_cast<unsigned long>(error), SystemMessage(error).c_str());
    return ExitStatus(error);
}

void PrintUsage(const char* usage)
{
    std::printf("DESCRIPTION:\n        %s\nUSAGE:\n        winsim sc %s\n", "Manages the machine's services.", usage);
}

// The usage after a bad command line, which ends as sc.exe ends it.
int Usage(const char* usage)
{
    PrintUsage(usage);
    return ExitStatus(ERROR_INVALID_PARAMETER);
}

// The usage, with sc.exe's note on the blank, for an option written "name=value".
int JoinedOptionUsage(const char* usage)
{
    Usage(usage);
    std::printf("\nNOTE: The option name includes the equal sign.\n"
                "      A space is required between the equal sign and the value.\n");
    return ExitStatus(ERROR_INVALID_PARAMETER);
}

// The "name= value" options after the service's name; false for a malformed list, with
// `joined` set for an option written without its blank ("start=demand").
bool ParseOptions(const std::vector<std::string>& args, size_t first,
                  std::vector<std::pair<std::string, std::string>>& options, bool& joined)
{
    joined = false;
    for (size_t i = first; i < args.size(); ++i)
    {
        size_t eq = args[i].find('=');
        if (eq == std::string::npos || eq == 0)
            return false;
        if (eq + 1 != args[i].size())
            return joined = true, false;
        if (i + 1 >= args.size())
            return false;
        options.emplace_back(LowerAscii(args[i].substr(0, eq)), args[i + 1]);
        ++i;
    }
    return true;
}

// The settings that create and config take; unset ones stay SERVICE_NO_CHANGE or null.
struct Settings
{
    DWORD type = SERVICE_NO_CHANGE, start = SERVICE_NO_CHANGE, error = SERVICE_NO_CHANGE;
    std::optional<std::u16string> binPath, group, depend, obj, displayName, password;
    std::u16string dependList; // double-NUL list made from "a/b"

    const WCHAR* Opt(const std::optional<std::u16string>& v) const { return v ? v->c_str() : nullptr; }
};

bool ReadSettings(const std::vector<std::pair<std::string, std::string>>& options, Settings& s, std::string& bad)
{
    for (const auto& [name, value] : options)
    {
        std::optional<DWORD> number;
        if (name == "type")
        {
            if (!(number = TypeOption(value)))
                return bad = name, false;
            s.type = (s.type == SERVICE_NO_CHANGE ? 0 : s.type) | *number;
        }
        else if (name == "start")
        {
            if (!(number = StartOption(value)))
                return bad = name, false;
            s.start = *number;
        }
        else if (name == "error")
        {
            if (!(number = ErrorOption(value)))
                return bad = name, false;
            s.error = *number;
        }
        else if (name == "binpath")
            s.binPath = Wide(value);
        else if (name == "group")
            s.group = Wide(value);
        else if (name == "depend")
        {
            std::u16string list;
            for (auto& c : Wide(value))
                list += c == u'/' ? u'\0' : c;
            s.dependList = list + u'\0' + u'\0';
            s.depend = s.dependList;
        }
        else if (name == "obj")
            s.obj = Wide(value);
        else if (name == "displayname")
            s.displayName = Wide(value);
        else if (name == "password")
            s.password = Wide(value);
        else
            return bad = name, false;
    }
    return true;
}

// The status as sc.exe shows it; a listing also shows each service's display name.
void PrintStatus(const std::string& name, const SERVICE_STATUS_PROCESS& s, bool withProcess,
                 const std::optional<std::string>& displayName = std::nullopt)
{
    std::printf("\nSERVICE_NAME: %s \n", name.c_str());
    if (displayName)
        std::printf("DISPLAY_NAME: %s\n", displayName->c_str());
    std::printf("        TYPE               : %s  \n", TypeText(s.dwServiceType).c_str());
    std::printf("        STATE              : %s \n", StateText(s.dwCurrentState).c_str());
    std::printf("                                %s\n", ControlsText(s.dwControlsAccepted).c_str());
    std::printf("        WIN32_EXIT_CODE    : %lu  (0x%lx)\n", static_cast<unsigned long>(s.dwWin32ExitCode),
                static_cast<unsigned long>(s.dwWin32ExitCode));
    std::printf("        SERVICE_EXIT_CODE  : %lu  (0x%lx)\n", static_cast<unsigned long>(s.dwServiceSpecificExitCode),
                static_cast<unsigned long>(s.dwServiceSpecificExitCode));
    std::printf("        CHECKPOINT         : 0x%lx\n", static_cast<unsigned long>(s.dwCheckPoint));
    std::printf("        WAIT_HINT          : 0x%lx\n", static_cast<unsigned long>(s.dwWaitHint));
    if (withProcess)
    {
        std::printf("        PID                : %lu\n", static_cast<unsigned long>(s.dwProcessId));
        std::printf("        FLAGS              : \n");
    }
}

// Opens the manager and the named service with `access`; prints the failure.
int OpenService(const std::string& name, DWORD access, Handle& manager, Handle& service)
{
    manager.Reset(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.Get())
        return Failed("OpenSCManager", GetLastError());
    service.Reset(OpenServiceW(manager.Get(), Wide(name).c_str(), access));
    if (!service.Get())
        return Failed("OpenService", GetLastError());
    return 0;
}

int ShowStatus(const std::string& name, SC_HANDLE service, bool withProcess)
{
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status), sizeof(status),
                              &needed))
        return Failed("QueryServiceStatusEx", GetLastError());
    PrintStatus(name, status, withProcess);
    return 0;
}

// sc query [type= service|driver|all] [state= active|inactive|all]: the services of the
// types (the Win32 services unless told) in the states (those not stopped unless told), each
// with its display name and status, in the order of their names. A service the caller may not
// query is left out.
int List(const std::vector<std::string>& args, bool withProcess, const char* usage)
{
    std::vector<std::pair<std::string, std::string>> options;
    bool joined = false;
    if (!ParseOptions(args, 0, options, joined))
        return joined ? JoinedOptionUsage(usage) : Usage(usage);
    DWORD types = SERVICE_WIN32;
    enum { Active, Inactive, All } states = Active;
    for (const auto& [name, value] : options)
    {
        const std::string v = LowerAscii(value);
        if (name == "type" && (v == "service" || v == "driver" || v == "all"))
            types = v == "service" ? SERVICE_WIN32 : v == "driver" ? SERVICE_DRIVER : SERVICE_WIN32 | SERVICE_DRIVER;
        else if (name == "state" && (v == "active" || v == "inactive" || v == "all"))
            states = v == "active" ? Active : v == "inactive" ? Inactive : All;
        else
            return Usage(usage);
    }
    Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE));
    if (!manager.Get())
        return Failed("OpenSCManager", GetLastError());
    reg::OwnedKey key;
    std::vector<std::u16string> names;
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services", 0, KEY_READ, key.Out());
    if (rc == ERROR_SUCCESS)
        rc = reg::ReadSubkeys(key.Get(), names);
    if (rc != ERROR_SUCCESS)
        return Failed("EnumServicesStatus", static_cast<DWORD>(rc));
    for (const auto& name : names)
    {
        Handle service(OpenServiceW(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG));
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        if (!service.Get() || !QueryServiceStatusEx(service.Get(), SC_STATUS_PROCESS_INFO,
                                                    reinterpret_cast<LPBYTE>(&status), sizeof(status), &needed))
            continue;
        const bool stopped = status.dwCurrentState == SERVICE_STOPPED;
        if (!(status.dwServiceType & types) || (states == Active && stopped) || (states == Inactive && !stopped))
            continue;
        QueryServiceConfigW(service.Get(), nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed ? needed : sizeof(QUERY_SERVICE_CONFIGW));
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
        const bool named = QueryServiceConfigW(service.Get(), config, static_cast<DWORD>(buffer.size()), &needed);
        PrintStatus(Narrow(name.c_str()), status, withProcess, named ? Narrow(config->lpDisplayName) : Narrow(name.c_str()));
    }
    return 0;
}

// sc query NAME: the service's status; sc queryex NAME also its process. Without a name, or
// with options only, the list of services.
int Query(const std::vector<std::string>& args, bool withProcess, const char* usage)
{
    if (args.empty() || args[0].find('=') != std::string::npos)
        return List(args, withProcess, usage);
    if (args.size() != 1)
        return Usage(usage);
    Handle manager, service;
    if (int rc = OpenService(args[0], SERVICE_QUERY_STATUS, manager, service))
        return rc;
    return ShowStatus(args[0], service.Get(), withProcess);
}

// sc qc NAME: the service's configuration.
int QueryConfig(const std::vector<std::string>& args, const char* usage)
{
    if (args.size() != 1)
        return Usage(usage);
    Handle manager, service;
    if (int rc = OpenService(args[0], SERVICE_QUERY_CONFIG, manager, service))
        return rc;
    DWORD needed = 0;
    QueryServiceConfigW(service.Get(), nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : sizeof(QUERY_SERVICE_CONFIGW));
    auto* c = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(service.Get(), c, static_cast<DWORD>(buffer.size()), &needed))
        return Failed("QueryServiceConfig", GetLastError());
    std::string dependencies;
    for (const WCHAR* d = c->lpDependencies; d && *d; d += std::u16string_view(d).size() + 1)
        dependencies += (dependencies.empty() ? "" : "\n                           : ") + Narrow(d);
    std::printf("[SC] QueryServiceConfig SUCCESS\n\nSERVICE_NAME: %s\n", args[0].c_str());
    std::printf("        TYPE               : %s \n", TypeText(c->dwServiceType).c_str());
    std::printf("        START_TYPE         : %s\n", StartText(c->dwStartType).c_str());
    std::printf("        ERROR_CONTROL      : %s\n", ErrorControlText(c->dwErrorControl).c_str());
    std::printf("        BINARY_PATH_NAME   : %s\n", Narrow(c->lpBinaryPathName).c_str());
    std::printf("        LOAD_ORDER_GROUP   : %s\n", Narrow(c->lpLoadOrderGroup).c_str());
    std::printf("        TAG                : %lu\n", static_cast<unsigned long>(c->dwTagId));
    std::printf("        DISPLAY_NAME       : %s\n", Narrow(c->lpDisplayName).c_str());
    std::printf("        DEPENDENCIES       : %s\n", dependencies.c_str());
    std::printf("        SERVICE_START_NAME : %s\n", Narrow(c->lpServiceStartName).c_str());
    return 0;
}

// sc create NAME binPath= ... [type= ...] [start= ...] ...: a new service.
int Create(const std::vector<std::string>& args, const char* usage)
{
    std::vector<std::pair<std::string, std::string>> options;
    Settings s;
    std::string bad;
    bool joined = false;
    if (args.empty() || !ParseOptions(args, 1, options, joined) || !ReadSettings(options, s, bad) || !s.binPath)
        return joined ? JoinedOptionUsage(usage) : Usage(usage);
    Handle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager.Get())
        return Failed("OpenSCManager", GetLastError());
    Handle service(CreateServiceW(manager.Get(), Wide(args[0]).c_str(), s.Opt(s.displayName), SERVICE_ALL_ACCESS,
                                  s.type == SERVICE_NO_CHANGE ? SERVICE_WIN32_OWN_PROCESS : s.type,
                                  s.start == SERVICE_NO_CHANGE ? SERVICE_DEMAND_START : s.start,
                                  s.error == SERVICE_NO_CHANGE ? SERVICE_ERROR_NORMAL : s.error, s.binPath->c_str(),
                                  s.Opt(s.group), nullptr, s.Opt(s.depend), s.Opt(s.obj), s.Opt(s.password)));
    if (!service.Get())
        return Failed("CreateService", GetLastError());
    std::printf("[SC] CreateService SUCCESS\n");
    return 0;
}

// sc config NAME option= value ...: changes the settings given.
int Config(const std::vector<std::string>& args, const char* usage)
{
    std::vector<std::pair<std::string, std::string>> options;
    Settings s;
    std::string bad;
    bool joined = false;
    if (args.size() < 2 || !ParseOptions(args, 1, options, joined) || !ReadSettings(options, s, bad))
        return joined ? JoinedOptionUsage(usage) : Usage(usage);
    Handle manager, service;
    if (int rc = OpenService(args[0], SERVICE_CHANGE_CONFIG, manager, service))
        return rc;
    if (!ChangeServiceConfigW(service.Get(), s.type, s.start, s.error, s.Opt(s.binPath), s.Opt(s.group), nullptr,
                              s.Opt(s.depend), s.Opt(s.obj), s.Opt(s.password), s.Opt(s.displayName)))
        return Failed("ChangeServiceConfig", GetLastError());
    std::printf("[SC] ChangeServiceConfig SUCCESS\n");
    return 0;
}

// sc delete NAME: marks the service for deletion.
int Delete(const std::vector<std::string>& args, const char* usage)
{
    if (args.size() != 1)
        return Usage(usage);
    Handle manager, service;
    if (int rc = OpenService(args[0], DELETE, manager, service))
        return rc;
    if (!DeleteService(service.Get()))
        return Failed("DeleteService", GetLastError());
    std::printf("[SC] DeleteService SUCCESS\n");
    return 0;
}

// sc start NAME [ARGS...]: starts the service with the arguments.
int Start(const std::vector<std::string>& args, const char* usage)
{
    if (args.empty())
        return Usage(usage);
    Handle manager, service;
    if (int rc = OpenService(args[0], SERVICE_START | SERVICE_QUERY_STATUS, manager, service))
        return rc;
    std::vector<std::u16string> wide;
    for (const auto& a : args)
        wide.push_back(Wide(a));
    std::vector<LPCWSTR> vector;
    for (const auto& w : wide)
        vector.push_back(w.c_str());
    bool withArguments = args.size() > 1;
    if (!StartServiceW(service.Get(), withArguments ? static_cast<DWORD>(vector.size()) : 0,
                       withArguments ? vector.data() : nullptr))
        return Failed("StartService", GetLastError());
    return ShowStatus(args[0], service.Get(), true);
}

// sc stop NAME: sends the stop control.
int Stop(const std::vector<std::string>& args, const char* usage)
{
    if (args.size() != 1)
        return Usage(usage);
    Handle manager, service;
    if (int rc = OpenService(args[0], SERVICE_STOP | SERVICE_QUERY_STATUS, manager, service))
        return rc;
    SERVICE_STATUS status{};
    if (!ControlService(service.Get(), SERVICE_CONTROL_STOP, &status))
        return Failed("ControlService", GetLastError());
    SERVICE_STATUS_PROCESS shown{};
    shown.dwServiceType = status.dwServiceType;
    shown.dwCurrentState = status.dwCurrentState;
    shown.dwControlsAccepted = status.dwControlsAccepted;
    shown.dwWin32ExitCode = status.dwWin32ExitCode;
    shown.dwServiceSpecificExitCode = status.dwServiceSpecificExitCode;
    shown.dwCheckPoint = status.dwCheckPoint;
    shown.dwWaitHint = status.dwWaitHint;
    PrintStatus(args[0], shown, false);
    return 0;
}

// sc sdshow NAME: the service's DACL in SDDL.
int SdShow(const std::vector<std::string>& args, const char* usage)
{
    if (args.size() != 1)
        return Usage(usage);
    Handle manager, service;
    if (int rc = OpenService(args[0], READ_CONTROL, manager, service))
        return rc;
    DWORD needed = 0;
    QueryServiceObjectSecurity(service.Get(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<BYTE> sd(needed);
    if (!QueryServiceObjectSecurity(service.Get(), DACL_SECURITY_INFORMATION, sd.data(), needed, &needed))
        return Failed("QueryServiceObjectSecurity", GetLastError());
    LPWSTR sddl = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(sd.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &sddl, nullptr))
        return Failed("ConvertSecurityDescriptorToStringSecurityDescriptor", GetLastError());
    std::printf("\n%s\n", Narrow(sddl).c_str());
    LocalFree(sddl);
    return 0;
}

// sc sdset NAME SDDL: replaces the parts the SDDL text gives (DACL "D:", SACL "S:").
int SdSet(const std::vector<std::string>& args, const char* usage)
{
    if (args.size() != 2)
        return Usage(usage);
    SECURITY_INFORMATION info = 0;
    if (args[1].find("D:") != std::string::npos)
        info |= DACL_SECURITY_INFORMATION;
    if (args[1].find("S:") != std::string::npos)
        info |= SACL_SECURITY_INFORMATION;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!info || !ConvertStringSecurityDescriptorToSecurityDescriptorW(Wide(args[1]).c_str(), SDDL_REVISION_1, &sd,
                                                                       nullptr))
        return Failed("SetServiceObjectSecurity", info ? GetLastError() : ERROR_INVALID_PARAMETER);
    Handle manager, service;
    int rc = OpenService(args[0], (info & DACL_SECURITY_INFORMATION ? WRITE_DAC : 0) |
                                      (info & SACL_SECURITY_INFORMATION ? ACCESS_SYSTEM_SECURITY : 0),
                         manager, service);
    if (rc == 0 && !SetServiceObjectSecurity(service.Get(), info, sd))
        rc = Failed("SetServiceObjectSecurity", GetLastError());
    LocalFree(sd);
    if (rc == 0)
        std::printf("[SC] SetServiceObjectSecurity SUCCESS\n");
    return rc;
}

// The operations with their usage: every option each takes, shown after a bad command line of
// it and for "sc <operation> /?".
struct Operation
{
    const char* name;
    int (*run)(const std::vector<std::string>& args, const char* usage);
    const char* usage;
};

constexpr char kTypes[] = "type= own|share|kernel|filesys|interact";
constexpr char kSettings[] = "[start= boot|system|auto|demand|disabled] [error= normal|severe|critical|ignore] "
                             "[group= G] [depend= A/B] [obj= ACCOUNT] [password= TEXT] [DisplayName= TEXT]";
const std::string kCreateUsage = std::string("create NAME binPath= IMAGE [") + kTypes + "] " + kSettings;
const std::string kConfigUsage = std::string("config NAME [binPath= IMAGE] [") + kTypes + "] " + kSettings;

const Operation kOperations[] = {
    {"query", [](const std::vector<std::string>& a, const char* u) { return Query(a, false, u); },
     "query [NAME | type= service|driver|all] [state= active|inactive|all]"},
    {"queryex", [](const std::vector<std::string>& a, const char* u) { return Query(a, true, u); },
     "queryex [NAME | type= service|driver|all] [state= active|inactive|all]"},
    {"qc", QueryConfig, "qc NAME"},
    {"create", Create, kCreateUsage.c_str()},
    {"config", Config, kConfigUsage.c_str()},
    {"delete", Delete, "delete NAME"},
    {"start", Start, "start NAME [ARGUMENTS...]"},
    {"stop", Stop, "stop NAME"},
    {"sdshow", SdShow, "sdshow NAME"},
    {"sdset", SdSet, "sdset NAME SDDL"},
};
constexpr char kAllUsage[] = "query|queryex|qc|create|config|delete|start|stop|sdshow|sdset NAME ...";

int RunSc(const std::vector<std::string>& args)
{
    if (args.size() == 1 && IsHelpSwitch(args[0]))
        return PrintUsage(kAllUsage), 0;
    if (args.empty())
        return Usage(kAllUsage);
    const std::string name = LowerAscii(args[0]);
    const Operation* operation = nullptr;
    for (const Operation& o : kOperations)
        if (name == o.name)
            operation = &o;
    if (!operation)
        return Usage(kAllUsage);
    if (args.size() == 2 && IsHelpSwitch(args[1]))
        return PrintUsage(operation->usage), 0;
    int rc = operation->run(std::vector<std::string>(args.begin() + 1, args.end()), operation->usage);
    std::fflush(stdout);
    return rc;
}
} // namespace
} // namespace winsim::tool::sc

WINSIM_TOOL_COMMAND("sc", winsim::tool::sc::RunSc, "sc query|queryex|qc|create|config|delete|start|stop|sdshow|sdset NAME ...");
