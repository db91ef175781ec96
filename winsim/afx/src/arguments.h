// How CWinApp::ParseCommandLine feeds a command line to the record, argument by argument.
#pragma once

#include "afxapp.h"

#include <string_view>

namespace winsim::afx
{
// Splits the whole command line (program first) by the Windows rules and gives each argument
// after the program to ParseParam; "/" or "-" in front makes a flag, passed without it.
void ParseArguments(std::u16string_view commandLine, CCommandLineInfo& info);
} // namespace winsim::afx
