#include "faults.h"

#include "core/settings.h"

namespace winsim::afx
{
bool Fails(std::u16string_view name)
{
    return settings::Fault(name);
}
} // namespace winsim::afx
