// The calling process as a waitable object (what GetCurrentProcess() refers to).
#pragma once

#include "core/handles.h"

#include <memory>

namespace winsim::kernel
{
std::shared_ptr<Waitable> CurrentProcessObject();
} // namespace winsim::kernel
