#include "server/execute_check.h"

#include "core/startup.h"
#include "server/process_object.h"
#include "server/server.h"

namespace winsim::server
{
namespace
{
ExecuteChecker g_checker = nullptr; // set before main, by the static initialisation of a layer above
} // namespace

WINSIM_AT_START bool SetExecuteChecker(ExecuteChecker checker)
{
    g_checker = checker;
    return true;
}

DWORD CheckExecuteFor(const ProcessIdentity& caller, const std::string& hostPath)
{
    const DWORD answer = g_checker ? g_checker(caller, hostPath) : ERROR_NOT_SUPPORTED;
    return answer == ERROR_SUCCESS || answer == ERROR_ACCESS_DENIED ? answer : ERROR_NOT_SUPPORTED;
}

// CheckExecute: whether the caller may run the image, for a caller without a token of its own yet.
void Server::On(Connection& c, const CheckExecuteRequest& request)
{
    AnswerStatus(c, CheckExecuteFor(c.process->record.identity, request.program));
}
} // namespace winsim::server
