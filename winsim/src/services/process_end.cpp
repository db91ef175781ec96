// The machine server's word that a service's process has ended: the service is stopped with
// ERROR_PROCESS_ABORTED and the process's exit code, in one transaction, unless it reported
// itself stopped before. Its status keeps whether the process had connected first.
#include "core/journal.h"
#include "core/machine.h"
#include "core/text.h"
#include "server/service_exits.h"
#include "services/lifecycle.h"

#include <sqlite3.h>
#include <winerror.h>
#include <winsvc.h>

namespace winsim::services
{
namespace
{
// Whether the status is that of the ended process. (One that ends before its starter has
// named it in the claim is recorded by the starter, which holds its handle.)
bool RunsIn(const Status& status, const server::ServiceExit& exit)
{
    return status.state != SERVICE_STOPPED && status.pid == exit.pid &&
           (status.processStart == 0 || status.processStart == exit.createTime);
}

void LogUnrecorded(const server::ServiceExit& exit, const std::string& why)
{
    journal::Write("services", "the end of process " + std::to_string(exit.pid) + " of service " +
                                   text::ToUtf8(exit.service) + " is not recorded: " + why);
}

server::Recorded RecordProcessEnd(const server::ServiceExit& exit)
{
    try
    {
        machine::Transaction transaction;
        Status status = ReadStatus(exit.service);
        if (RunsIn(status, exit))
        {
            MarkStopped(status, ERROR_PROCESS_ABORTED, exit.exitCode);
            WriteStatus(exit.service, status);
            DeleteIfUnused(exit.service, exit.running);
        }
        transaction.Commit();
        return server::Recorded::Done;
    }
    catch (const machine::DbError& e)
    {
        if ((e.code & 0xFF) == SQLITE_BUSY)
            return server::Recorded::Busy;
        LogUnrecorded(exit, "machine database: " + e.message);
    }
    catch (...)
    {
        LogUnrecorded(exit, "unexpected failure");
    }
    return server::Recorded::Done;
}

const bool kRegistered = server::SetServiceExitRecorder(&RecordProcessEnd);
} // namespace
} // namespace winsim::services
