// COM basics: task memory, apartments, GUIDs and their text form.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

// Memory that COM functions hand to their callers and that the caller frees.
LPVOID CoTaskMemAlloc(SIZE_T cb);
// Frees such memory; null is ignored.
void CoTaskMemFree(LPVOID pv);
