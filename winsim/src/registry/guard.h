// Every registry function returns its Windows error code and lets no exception out: a
// database failure becomes ERROR_REGISTRY_IO_FAILED (recorded in the machine's journal),
// an allocation failure ERROR_NOT_ENOUGH_MEMORY.
#pragma once

#include "core/journal.h"
#include "core/machine.h"

#include <winerror.h>

#include <new>
#include <string>

namespace winsim::registry
{
template <class F> LONG Guarded(const char* function, F&& body) noexcept
{
    try
    {
        return static_cast<LONG>(body());
    }
    catch (const machine::DbError& e)
    {
        journal::Write("registry", std::string(function) + ": machine database: " + e.message);
        return static_cast<LONG>(machine::WindowsError(e, ERROR_REGISTRY_IO_FAILED));
    }
    catch (const std::bad_alloc&)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    catch (...)
    {
        journal::Write("registry", std::string(function) + ": unexpected failure");
        return ERROR_REGISTRY_IO_FAILED;
    }
}
} // namespace winsim::registry
