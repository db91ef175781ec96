// The system modules every machine has, whether or not the layer exports anything of them
// yet: loading one works, and a function it lacks is ERROR_PROC_NOT_FOUND, as on a Windows
// version without that function.
#include "core/builtin_modules.h"

WINSIM_BUILTIN_MODULE("kernel32.dll");
WINSIM_BUILTIN_MODULE("advapi32.dll");
WINSIM_BUILTIN_MODULE("ntdll.dll");
WINSIM_BUILTIN_MODULE("user32.dll");
WINSIM_BUILTIN_MODULE("shell32.dll");
WINSIM_BUILTIN_MODULE("shlwapi.dll");
WINSIM_BUILTIN_MODULE("ole32.dll");
WINSIM_BUILTIN_MODULE("userenv.dll");
WINSIM_BUILTIN_MODULE("wtsapi32.dll");
WINSIM_BUILTIN_MODULE("netapi32.dll");
WINSIM_BUILTIN_MODULE("psapi.dll");
