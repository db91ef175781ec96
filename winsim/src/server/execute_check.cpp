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

ExecuteChecker TheExecuteChecker()
{
    return g_checker;
}

// CheckExecute: whether the caller may run the image, for a caller without a token of its own yet.
void Server::On(Connection& c, const CheckExecuteRequest& request)
{
    ExecuteChecker checker = TheExecuteChecker();
    AnswerStatus(c, checker ? checker(c.process->record.identity, request.program) : ERROR_NOT_SUPPORTED);
}
} // namespace winsim::server
