// The machine's privileges: their names and the locally unique values that stand for them.
#pragma once

#include <winnt.h>

#include <optional>
#include <string_view>

namespace winsim::security
{
// The value of a privilege name (any case); nullopt for a name that is no privilege.
std::optional<LUID> PrivilegeValue(std::u16string_view name);
// The name of a privilege value; null when the value stands for none.
const char16_t* PrivilegeName(const LUID& value);
} // namespace winsim::security
