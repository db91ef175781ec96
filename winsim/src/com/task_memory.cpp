// CoTaskMemAlloc and CoTaskMemFree over the C heap.
#include <combaseapi.h>

#include "core/builtin_modules.h"

#include <cstdlib>

LPVOID CoTaskMemAlloc(SIZE_T cb)
{
    return std::malloc(cb ? cb : 1);
}

void CoTaskMemFree(LPVOID pv)
{
    std::free(pv);
}

WINSIM_EXPORT("ole32.dll", CoTaskMemAlloc);
WINSIM_EXPORT("ole32.dll", CoTaskMemFree);
