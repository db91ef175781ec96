#include "faults.h"

#include <winsim/machine.h>

namespace winsim::afx
{
bool Fails(std::u16string_view name)
{
    return settings::Fault(name);
}
} // namespace winsim::afx
