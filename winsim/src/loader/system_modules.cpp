// The system modules every machine has, whether or not the layer exports anything of them
// yet: loading one works, and a function it lacks is ERROR_PROC_NOT_FOUND, as on a Windows
// version without that function.
#include "core/builtin_modules.h"

namespace
{
const bool declared = [] {
    for (const char* module : {"kernel32.dll", "advapi32.dll", "ntdll.dll", "user32.dll", "shell32.dll",
                               "shlwapi.dll", "ole32.dll", "userenv.dll", "wtsapi32.dll", "netapi32.dll",
                               "psapi.dll"})
        winsim::builtin::DeclareModule(module);
    return true;
}();
} // namespace
