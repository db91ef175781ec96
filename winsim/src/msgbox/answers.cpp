#include "msgbox/answers.h"

#include <winerror.h>

#include "core/machine.h"
#include "core/process_context.h"
#include "security/sid.h"
#include "security/token.h"

#include <exception>

// "user": the SID text of the user whose boxes the answer is for; NULL for every box.
WINSIM_MACHINE_SCHEMA("CREATE TABLE IF NOT EXISTS msgbox_queue(id INTEGER PRIMARY KEY, answer INTEGER NOT NULL, "
                      "user TEXT)");

namespace winsim::msgbox
{
namespace
{
// The SID text of the user the calling thread acts as; empty when it has no token.
std::u16string BoxUser()
{
    try
    {
        return security::FormatSid(security::EffectiveToken()->user.data());
    }
    catch (const std::exception&)
    {
        return {};
    }
}

// Whether the calling thread may press the buttons of the boxes an answer is for: a process of
// the host, an administrator and the system any box's, a standard user his own boxes'.
bool MayAnswer(const std::u16string& forUser)
{
    if (!process::Current().startedInMachine)
        return true;
    try
    {
        if (security::EffectiveToken()->Matches(security::AdministratorsSid().data(), false))
            return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
    return !forUser.empty() && forUser == BoxUser();
}
} // namespace

DWORD QueueAnswer(int answer, const std::u16string& forUser)
{
    if (!MayAnswer(forUser))
        return ERROR_ACCESS_DENIED;
    machine::Statement st("INSERT INTO msgbox_queue(answer, user) VALUES(?, ?)");
    st.Bind(1, static_cast<long long>(answer));
    if (forUser.empty())
        st.BindNull(2);
    else
        st.Bind(2, forUser);
    st.Step();
    return ERROR_SUCCESS;
}

std::optional<int> TakeAnswer()
{
    const std::u16string user = BoxUser();
    try
    {
        machine::Transaction transaction; // two boxes shown at once take two answers
        long long id = 0;
        int answer = 0;
        {
            machine::Statement oldest("SELECT id, answer FROM msgbox_queue WHERE user IS NULL OR user = ? "
                                      "ORDER BY id LIMIT 1");
            oldest.Bind(1, user);
            if (!oldest.Step())
                return std::nullopt;
            id = oldest.Int(0);
            answer = static_cast<int>(oldest.Int(1));
        }
        machine::Statement remove("DELETE FROM msgbox_queue WHERE id = ?");
        remove.Bind(1, id);
        remove.Step();
        transaction.Commit();
        return answer;
    }
    catch (const machine::DbError&)
    {
        return std::nullopt;
    }
}
} // namespace winsim::msgbox
