// The text of `winsim sc`: the names of service types, start types, states and accepted
// controls, as Windows sc.exe prints them.
#pragma once

#include <winsvc.h>

#include <optional>
#include <string>

namespace winsim::tool::sc
{
// "10  WIN32_OWN_PROCESS" and the like (hexadecimal number, two spaces, names).
std::string TypeText(DWORD type);
std::string StartText(DWORD start);
std::string ErrorControlText(DWORD errorControl);
std::string StateText(DWORD state);
// "(STOPPABLE, NOT_PAUSABLE, ACCEPTS_SHUTDOWN)".
std::string ControlsText(DWORD accepted);
// The values of the "type=", "start=" and "error=" options; nullopt for an unknown word.
std::optional<DWORD> TypeOption(const std::string& word);
std::optional<DWORD> StartOption(const std::string& word);
std::optional<DWORD> ErrorOption(const std::string& word);
} // namespace winsim::tool::sc
