// What `winsim init` writes for the services: the ones of a Windows machine that the system
// asks about, already running as after a boot: the event log (a shared-process service,
// started automatically, that only a shutdown stops) and the filter manager (a file-system
// driver that cannot be stopped).
#include <winsvc.h>

#include "core/machine.h"
#include "core/machine_init.h"
#include "services/config_store.h"
#include "services/default_security.h"
#include "services/status_store.h"

namespace
{
using namespace winsim::services;

struct InitialService
{
    Config config;
    DWORD controlsAccepted;
};

void Register(const InitialService& service)
{
    WriteConfig(service.config);
    WriteSecurity(service.config.name, NewServiceSecurity());
    Status status;
    status.state = SERVICE_RUNNING;
    status.controlsAccepted = service.controlsAccepted;
    status.win32ExitCode = NO_ERROR;
    WriteStatus(service.config.name, status);
}

void InitServices(const winsim::init::Options&)
{
    InitialService eventlog;
    eventlog.config.name = u"EventLog";
    eventlog.config.type = SERVICE_WIN32_SHARE_PROCESS;
    eventlog.config.start = SERVICE_AUTO_START;
    eventlog.config.errorControl = SERVICE_ERROR_NORMAL;
    eventlog.config.imagePath = u"%SystemRoot%\\System32\\svchost.exe -k LocalServiceNetworkRestricted -p";
    eventlog.config.displayName = u"Windows Event Log";
    eventlog.config.objectName = u"NT AUTHORITY\\LocalService";
    eventlog.controlsAccepted = SERVICE_ACCEPT_SHUTDOWN;

    InitialService fltmgr;
    fltmgr.config.name = u"FltMgr";
    fltmgr.config.type = SERVICE_FILE_SYSTEM_DRIVER;
    fltmgr.config.start = SERVICE_BOOT_START;
    fltmgr.config.errorControl = SERVICE_ERROR_CRITICAL;
    fltmgr.config.imagePath = u"\\SystemRoot\\System32\\drivers\\fltmgr.sys";
    fltmgr.config.displayName = u"FltMgr";
    fltmgr.config.group = u"FSFilter Infrastructure";
    fltmgr.controlsAccepted = 0;

    winsim::machine::Transaction transaction;
    Register(eventlog);
    Register(fltmgr);
    transaction.Commit();
}
} // namespace

WINSIM_INIT_STEP(40, InitServices, "");
