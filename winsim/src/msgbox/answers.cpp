#include "msgbox/answers.h"

#include "core/machine.h"

WINSIM_MACHINE_SCHEMA(
    "CREATE TABLE IF NOT EXISTS msgbox_answers(id INTEGER PRIMARY KEY, answer INTEGER NOT NULL)");

namespace winsim::msgbox
{
void QueueAnswer(int answer)
{
    machine::Statement st("INSERT INTO msgbox_answers(answer) VALUES(?)");
    st.Bind(1, static_cast<long long>(answer));
    st.Step();
}

std::optional<int> TakeAnswer()
{
    try
    {
        machine::Transaction transaction; // two boxes shown at once take two answers
        long long id = 0;
        int answer = 0;
        {
            machine::Statement oldest("SELECT id, answer FROM msgbox_answers ORDER BY id LIMIT 1");
            if (!oldest.Step())
                return std::nullopt;
            id = oldest.Int(0);
            answer = static_cast<int>(oldest.Int(1));
        }
        machine::Statement remove("DELETE FROM msgbox_answers WHERE id = ?");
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
