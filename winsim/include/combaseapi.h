// COM basics: task memory, apartments, GUIDs and their text form.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

#pragma GCC visibility push(default)

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef CLSID* LPCLSID;

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Memory that COM functions hand to their callers and that the caller frees.
LPVOID CoTaskMemAlloc(SIZE_T cb);
// Frees such memory; null is ignored.
void CoTaskMemFree(LPVOID pv);

// The concurrency models of a thread's apartment, and options.
typedef enum tagCOINIT : int
{
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8,
} COINIT;

// Enters COM on the calling thread in the given model: S_OK the first time; S_FALSE when
// the thread is already in the same model (counted: every success, S_FALSE included, wants
// its CoUninitialize); RPC_E_CHANGED_MODE when it is in the other model (not counted);
// E_INVALIDARG for a reserved argument that is not null or unknown flags.
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
// Leaves COM once; the last call frees the thread to choose a model again.
void CoUninitialize();

// A new random GUID (version 4, variant 1). S_OK; E_INVALIDARG for a null output. The
// machine setting Faults\CoCreateGuid, when not 0, is returned instead as the failure.
HRESULT CoCreateGuid(GUID* pguid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case: the characters written with the
// terminator (39), or 0 when the buffer of cchMax characters is smaller.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
// The GUID of the braced text form (hexadecimal digits of either case): NOERROR; null text
// gives GUID_NULL; any other text CO_E_CLASSSTRING, the output untouched; a null output
// E_INVALIDARG.
HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);

#pragma GCC visibility pop
