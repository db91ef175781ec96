// Placeholder until the registry is in place: no settings are present.
#include "core/settings.h"

namespace winsim::settings
{
std::optional<uint32_t> Dword(std::u16string_view, std::u16string_view)
{
    return std::nullopt;
}

std::optional<std::u16string> String(std::u16string_view, std::u16string_view)
{
    return std::nullopt;
}

bool Fault(std::u16string_view name)
{
    auto v = Dword(u"Faults", name);
    return v && *v != 0;
}
} // namespace winsim::settings
