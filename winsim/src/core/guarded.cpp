#include "core/guarded.h"

#include "core/journal.h"
#include "core/machine.h"

#include <winerror.h>

#include <new>
#include <string>
#include <string_view>

namespace winsim
{
namespace
{
// A note that cannot fail the frame: without memory for its text the failure goes unrecorded.
void Record(const char* source, const char* function, const char* what, std::string_view detail = {}) noexcept
{
    try
    {
        journal::Write(source, std::string(function) + ": " + what + std::string(detail));
    }
    catch (...)
    {
    }
}
} // namespace

DWORD RunGuarded(const char* source, const char* function, DWORD otherwise, DWORD (*body)(void*),
                 void* context) noexcept
{
    try
    {
        return body(context);
    }
    catch (const machine::DbError& e)
    {
        Record(source, function, "machine database: ", e.message);
        return machine::WindowsError(e, otherwise);
    }
    catch (const std::bad_alloc&)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    catch (...)
    {
        Record(source, function, "unexpected failure");
        return otherwise;
    }
}
} // namespace winsim
