// Owners of the Windows handles a program opens, each closed the way its kind is closed:
//   winsim::UniqueHandle     kernel objects, files, processes, threads, tokens  CloseHandle
//   winsim::UniqueKey        registry keys                                      RegCloseKey
//   winsim::UniqueScHandle   service manager and service handles                CloseServiceHandle
//   winsim::UniqueFindHandle file searches                                      FindClose
//   winsim::UniqueLocal      memory a function hands back for LocalFree         LocalFree
//   winsim::UniqueModule     loaded libraries                                   FreeLibrary
#pragma once

#include <windows.h>

#include "winsim/unique_resource.h"

namespace winsim
{
// A handle type whose "nothing held" is null, closed by `CloseFunction`, which answers
// `ClosedOk` on success.
template <typename T, auto CloseFunction, auto ClosedOk>
struct ClosedBy
{
    using Type = T;
    static T Null() { return nullptr; }
    static bool Valid(T value) { return value != nullptr; }
    static auto Close(T value) { return CloseFunction(value); }
    // Letting go of a handle leaves the thread's last error as the caller's last call left it.
    static void Discard(T value)
    {
        const DWORD error = ::GetLastError();
        CloseFunction(value);
        ::SetLastError(error);
    }
    static constexpr auto kClosedOk = ClosedOk;
};

// Kernel handles: functions that fail answer either null or INVALID_HANDLE_VALUE.
struct HandleTraits : ClosedBy<HANDLE, &::CloseHandle, TRUE>
{
    static bool Valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
};
// File searches: FindFirstFileW fails with INVALID_HANDLE_VALUE.
struct FindHandleTraits : ClosedBy<HANDLE, &::FindClose, TRUE>
{
    static HANDLE Null() { return INVALID_HANDLE_VALUE; }
    static bool Valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
};

using UniqueHandle = UniqueResource<HandleTraits>;
using UniqueFindHandle = UniqueResource<FindHandleTraits>;
using UniqueKey = UniqueResource<ClosedBy<HKEY, &::RegCloseKey, LSTATUS(ERROR_SUCCESS)>>;
using UniqueScHandle = UniqueResource<ClosedBy<SC_HANDLE, &::CloseServiceHandle, TRUE>>;
using UniqueLocal = UniqueResource<ClosedBy<HLOCAL, &::LocalFree, nullptr>>;
using UniqueModule = UniqueResource<ClosedBy<HMODULE, &::FreeLibrary, TRUE>>;
} // namespace winsim
