// Whether a folder lies in a directory with Windows' per-directory case sensitivity on.
#pragma once

#include <windows.h>

#include <string>

namespace RX::Utility
{
// Asks the file system for the case-sensitivity information of each directory on the path,
// from the deepest (the path up to its last "\" or "/") up to the drive root, and stops at the
// first that is case-sensitive. Directories that do not exist are skipped. When a directory
// may not be opened and a process id is given, it is opened again as that process's user.
//
// 0x00040200 when the answer is definite (*caseSensitive says it); otherwise the first failure
// met on the way, with *caseSensitive false: the HRESULT_FROM_WIN32 form of an open or
// impersonation error, 0x80040203 when the file system does not support the question for a
// directory, 0x80040201 for any other failing query or when "Ntdll.dll" cannot be loaded.
// 0x80040204 without an output. Once a file system has answered that it does not know the
// question at all, every later call answers 0x00040200 and false without asking again.
HRESULT CheckCaseSensitive(const std::u16string& path, bool* caseSensitive, DWORD processId);
// Forgets that a file system did not know the question, so that the next call asks again as a
// new process would: for the tests.
void ForgetCaseSensitiveNotSupported();
} // namespace RX::Utility
