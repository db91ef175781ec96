// The product's text form of a time, a FILETIME conversion that traces, and the store of a
// FILETIME in the registry.
#pragma once

#include <windows.h>

#include <string>

// "dd/mm/yyyy hh:mm:ss.mmm" (day first); empty when it cannot be formatted.
std::u16string CreateTimeString(const SYSTEMTIME& time);

// The Windows conversion with the output zeroed first: S_OK (0), or the HRESULT_FROM_WIN32
// form of the Windows error with the output all zero.
HRESULT FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime);

// Stores the FILETIME as one REG_QWORD (high part above), the current time when both halves
// are 0, in a key created when missing. The error (0 on success) goes to the optional output.
bool StoreFileTime(HKEY root, const std::u16string& keyPath, const std::u16string& valueName,
                   const FILETIME& fileTime, DWORD view, DWORD* error = nullptr);
