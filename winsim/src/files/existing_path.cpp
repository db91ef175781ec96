#include "files/existing_path.h"

#include <winerror.h>

namespace winsim::files
{
bool MapExisting(const char16_t* windowsPath, paths::Mapped& mapped, DWORD& error)
{
    if (!windowsPath)
    {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (!paths::Map(windowsPath, mapped, error))
        return false;
    if (mapped.missing == 0)
        return true;
    error = mapped.missing == 1 && mapped.parentIsDirectory ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    return false;
}
} // namespace winsim::files
