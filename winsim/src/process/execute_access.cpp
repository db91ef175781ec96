#include "process/execute_access.h"

#include "client/server_connection.h"
#include "core/machine.h"
#include "core/process_context.h"
#include "files/file_security.h"
#include "security/token.h"
#include "server/execute_check.h"
#include "server/quota.h"
#include "core/text.h"

#include <winerror.h>

#include <mutex>
#include <unordered_map>

namespace winsim::process
{
namespace
{
// The calling thread impersonates the token while alive, then acts as before.
class Acting
{
public:
    explicit Acting(std::shared_ptr<security::Token> token) : m_previous(security::ThreadToken())
    {
        security::SetImpersonation(std::move(token));
    }
    ~Acting() { security::SetImpersonation(std::move(m_previous)); }
    Acting(const Acting&) = delete;
    Acting& operator=(const Acting&) = delete;

private:
    std::shared_ptr<security::Token> m_previous;
};

// The caller's primary token as the caller would build it from its account. The last one
// built is kept with the database's commit mark taken before its reads: while no transaction
// has committed since, in any process, the account reads the same, and a run after a run of
// the same user takes it again.
std::shared_ptr<security::Token> CallerToken(const server::ProcessIdentity& caller)
{
    struct Built
    {
        std::u16string userName;
        uint32_t sessionId = 0;
        machine::CommittedMark mark{};
        std::shared_ptr<security::Token> token;
    };
    static std::mutex lock;
    static Built last;
    std::lock_guard<std::mutex> guard(lock);
    const auto mark = machine::CommittedState();
    if (mark && last.token && *mark == last.mark && last.userName == caller.userName &&
        last.sessionId == caller.sessionId)
        return last.token;
    auto token = security::BuildToken(caller.userName, caller.sessionId);
    last = mark ? Built{caller.userName, caller.sessionId, *mark, token} : Built{};
    return token;
}

// The server's check: the caller's token, then the image's descriptor against it. Any failure
// to build the token is the caller's to meet itself.
DWORD CheckForCaller(const server::ProcessIdentity& caller, const std::string& hostPath)
{
    return CheckAsCaller(caller, [&] { return files::CheckExecute(hostPath); });
}

const bool kRegistered = server::SetExecuteChecker(&CheckForCaller);

// The server's question whether a user is the system or an administrator, for its connection
// quota: a token built from the account has the Administrators group enabled. The answer is
// kept per user while nothing commits, in any process; the token is the caller's kept one, which
// the execute check of the same caller's first run then takes again instead of building it twice.
bool IsPrivileged(const server::ProcessIdentity& who)
{
    struct Known
    {
        machine::CommittedMark mark{};
        bool privileged = false;
    };
    static std::mutex lock;
    static std::unordered_map<std::u16string, Known> known;
    std::lock_guard<std::mutex> guard(lock);
    try
    {
        const auto mark = machine::CommittedState();
        const std::u16string user = text::Upper(who.userName);
        if (auto it = known.find(user); mark && it != known.end() && it->second.mark == *mark)
            return it->second.privileged;
        const bool privileged = CallerToken(who)->Matches(security::AdministratorsSid().data(), false);
        if (mark)
            known[user] = Known{*mark, privileged};
        return privileged;
    }
    catch (...)
    {
        return false; // charged as a standard user
    }
}

const bool kPrivilegeRegistered = server::SetPrivilegeChecker(&IsPrivileged);
} // namespace

DWORD CheckAsCaller(const server::ProcessIdentity& caller, const std::function<DWORD()>& check)
{
    try
    {
        auto token = CallerToken(caller);
        Acting as(token->Duplicate(TokenImpersonation, SecurityImpersonation));
        return check();
    }
    catch (...)
    {
        return ERROR_INTERNAL_ERROR;
    }
}

bool ServerChecksExecute(const std::optional<std::u16string>& user, uint32_t session)
{
    if (security::ThreadToken() || security::ProcessTokenBuilt())
        return false;
    const auto& self = Current();
    return !user || (*user == self.userName && session == self.sessionId);
}

DWORD CheckMayRun(const std::filesystem::path& host)
{
    if (ServerChecksExecute(std::nullopt, 0))
    {
        DWORD error = ERROR_SUCCESS;
        if (auto* connection = client::ServerConnection::ForThread(error))
        {
            server::NoReply reply;
            error = connection->Call(server::CheckExecuteRequest{host.string()}, reply);
            if (error == ERROR_SUCCESS || error == ERROR_ACCESS_DENIED)
                return error;
        }
    }
    return files::CheckExecute(host);
}

DWORD CheckMayRunAs(const std::filesystem::path& host, const std::u16string& user, uint32_t session)
{
    // The caller's own user and session: the token it would build, or the server for it.
    if (ServerChecksExecute(user, session))
        return CheckMayRun(host);
    server::ProcessIdentity who;
    who.userName = user;
    who.sessionId = session;
    return CheckForCaller(who, host.string());
}
} // namespace winsim::process
