// Whether the Windows filter manager ("fltmgr") is present. The answer is asked of the
// service control manager until it is definite (present, or absent with 1060) and then kept
// for the rest of the process; every call is serialised by one process-wide lock.
#pragma once

#include <windows.h>

// 0x00040200 with the flag set when the answer is known; the HRESULT_FROM_WIN32 form of the
// error, with the flag false, when the service control manager cannot answer (the next call
// asks again). 0x80040204 for a null flag.
HRESULT IsFilterManagerAvailable(bool* available);
// Forgets the answer kept, so that the next call asks again as a new process would: for the
// tests.
void ForgetFilterManagerState();

namespace RX::Utility
{
// The same, for callers of the utility namespace.
HRESULT IsFilterManagerAvailable(bool* available);
} // namespace RX::Utility
