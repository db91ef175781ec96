// CoInitializeEx, CoInitialize and CoUninitialize: each thread's entry count and model.
#include <objbase.h>

#include "core/builtin_modules.h"

namespace
{
constexpr DWORD kKnownFlags = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

struct Apartment
{
    unsigned long entries = 0;
    bool singleThreaded = false;
};

thread_local Apartment t_apartment;
} // namespace

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit)
{
    if (pvReserved || (dwCoInit & ~kKnownFlags))
        return E_INVALIDARG;
    const bool singleThreaded = (dwCoInit & COINIT_APARTMENTTHREADED) != 0;
    Apartment& apartment = t_apartment;
    if (apartment.entries == 0)
    {
        apartment.singleThreaded = singleThreaded;
        apartment.entries = 1;
        return S_OK;
    }
    if (apartment.singleThreaded != singleThreaded)
        return RPC_E_CHANGED_MODE;
    ++apartment.entries;
    return S_FALSE;
}

HRESULT CoInitialize(LPVOID pvReserved)
{
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize()
{
    if (t_apartment.entries > 0)
        --t_apartment.entries;
}

WINSIM_EXPORT("ole32.dll", CoInitializeEx);
WINSIM_EXPORT("ole32.dll", CoInitialize);
WINSIM_EXPORT("ole32.dll", CoUninitialize);
