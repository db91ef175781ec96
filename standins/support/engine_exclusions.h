// The engine's exception list, HKLM\Software\WinSim\Standins\kvbmcli.dll\ExceptionList: one
// REG_DWORD value per excluded process, named by its id in decimal. The client library adds
// and removes entries; the engine forgets the entry of a process that has ended.
#pragma once

#include "behaviour.h"

#include <windows.h>

#include <string>

namespace standin
{
inline constexpr const char16_t* kEngineExceptionList = u"Software\\WinSim\\Standins\\kvbmcli.dll\\ExceptionList";

// The name of a process's entry: its id in decimal.
std::u16string ExclusionName(DWORD processId);

// Drops from the open list (KEY_QUERY_VALUE | KEY_SET_VALUE) the entries whose process has
// ended, each journalled; a process that may not be opened runs, and values that are not a
// process id are left alone.
void DropEndedExclusions(HKEY list, const Behaviour& journal);
// The same on the machine's list, when there is one.
void DropEndedExclusions(const Behaviour& journal);
} // namespace standin
