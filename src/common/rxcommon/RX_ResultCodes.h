// The product's result codes: HRESULT layout, facility 4, codes from 0x200; negative values
// are failures. Windows errors travel as their HRESULT_FROM_WIN32 form.
#pragma once

#include <windows.h>

namespace RX::Result
{
inline constexpr HRESULT kSuccess = 0x00040200;
inline constexpr HRESULT kNothingDone = 0x00040202;
inline constexpr HRESULT kNotApplicable = 0x00040203;
inline constexpr HRESULT kStartPending = 0x00040208;
inline constexpr HRESULT kRestartNeeded = 0x0004020E;
inline constexpr HRESULT kNothingFound = 0x00040215;

inline constexpr HRESULT kFailed = static_cast<HRESULT>(0x80040201);
inline constexpr HRESULT kAlreadyInitialized = static_cast<HRESULT>(0x80040202);
inline constexpr HRESULT kUnsupported = static_cast<HRESULT>(0x80040203);
inline constexpr HRESULT kEmptyArgument = static_cast<HRESULT>(0x80040204);
inline constexpr HRESULT kInvalidState = static_cast<HRESULT>(0x80040205);
inline constexpr HRESULT kNoMemory = static_cast<HRESULT>(0x80040206);
inline constexpr HRESULT kWrongOpenState = static_cast<HRESULT>(0x80040207);
inline constexpr HRESULT kNoFreeIdentifier = static_cast<HRESULT>(0x80040209);
inline constexpr HRESULT kRestartBeforeInstall = static_cast<HRESULT>(0x8004020E);
inline constexpr HRESULT kStartStateUnreadable = static_cast<HRESULT>(0x80040210);
inline constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80040215);
inline constexpr HRESULT kUpdateFailed = static_cast<HRESULT>(0x8004021C);
inline constexpr HRESULT kDatabaseFull = static_cast<HRESULT>(0x80040225);
inline constexpr HRESULT kLibraryNotLoaded = static_cast<HRESULT>(0x80040240);
inline constexpr HRESULT kLibraryCallFailed = static_cast<HRESULT>(0x80040241);
inline constexpr HRESULT kNoRowCount = static_cast<HRESULT>(0x80040271);
inline constexpr HRESULT kPageLimitNotSet = static_cast<HRESULT>(0x80040275);
inline constexpr HRESULT kConstraintViolated = static_cast<HRESULT>(0x80040276);
inline constexpr HRESULT kDatabaseLocked = static_cast<HRESULT>(0x80040279);
} // namespace RX::Result
