#include "ntdll/case_sensitivity.h"

#include "core/machine.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"

WINSIM_MACHINE_SCHEMA("CREATE TABLE IF NOT EXISTS case_sensitive_dir(path TEXT PRIMARY KEY)");

namespace winsim::ntdll
{
namespace
{
// The key of a directory: its full path in upper case.
std::u16string Key(std::u16string_view directory)
{
    return text::Upper(paths::FullPath(directory));
}
} // namespace

bool IsCaseSensitive(std::u16string_view directory)
{
    try
    {
        machine::Statement st("SELECT 1 FROM case_sensitive_dir WHERE path = ?");
        st.Bind(1, std::u16string_view(Key(directory)));
        return st.Step();
    }
    catch (const machine::DbError&)
    {
        return false;
    }
}

void SetCaseSensitive(std::u16string_view directory, bool caseSensitive)
{
    machine::Statement st(caseSensitive ? "INSERT OR IGNORE INTO case_sensitive_dir(path) VALUES(?)"
                                        : "DELETE FROM case_sensitive_dir WHERE path = ?");
    st.Bind(1, std::u16string_view(Key(directory)));
    st.Step();
}

std::optional<NTSTATUS> StatusSetting(std::u16string_view directory)
{
    auto status = settings::Dword(u"CaseSensitiveStatus", paths::FullPath(directory));
    if (!status)
        return std::nullopt;
    return static_cast<NTSTATUS>(*status);
}
} // namespace winsim::ntdll
