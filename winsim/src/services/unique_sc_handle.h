// The service handle owner, from the public owners.
#pragma once

#include "winsim/unique_handle.h"

namespace winsim::services
{
using winsim::UniqueScHandle;
} // namespace winsim::services
