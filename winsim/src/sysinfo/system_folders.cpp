// GetSystemDirectoryW and GetWindowsDirectoryW: where the machine keeps Windows.
#include <sysinfoapi.h>

#include "core/builtin_modules.h"
#include "loader/system_folder.h"

#include <algorithm>

namespace
{
UINT CopyFolder(std::u16string_view folder, LPWSTR buffer, UINT size)
{
    const UINT length = static_cast<UINT>(folder.size());
    if (!buffer || size <= length)
        return length + 1;
    std::copy(folder.begin(), folder.end(), buffer);
    buffer[length] = u'\0';
    return length;
}
} // namespace

UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize)
{
    return CopyFolder(winsim::loader::SystemFolder(), lpBuffer, uSize);
}

UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize)
{
    return CopyFolder(winsim::loader::WindowsFolder(), lpBuffer, uSize);
}

WINSIM_EXPORT("kernel32.dll", GetSystemDirectoryW);
WINSIM_EXPORT("kernel32.dll", GetWindowsDirectoryW);
