// The text of one debug-log line:
//     "dd/mm/yyyy hh:mm:ss.mmm pppp:tttt TAG <module> message - file(line)\r\n"
#pragma once

#include <windows.h>

#include <string>

namespace KvCommon::DebugLogLine
{
// ".w." 1, "@@@" 16, "!!!" 256, "+++" 4096, "###" 0x10000, "???" any other value.
LPCWSTR LevelTag(DWORD level);

// The file-name part of a source path, converted from the thread's ANSI code page.
std::u16string SourceFileName(LPCSTR sourcePath);

// The whole line; throws KvCommon::String::Exception when a buffer cannot be had.
std::u16string Build(const SYSTEMTIME& time, DWORD processId, DWORD threadId, DWORD level,
                     const std::u16string& moduleName, const std::u16string& message, LPCSTR sourcePath,
                     DWORD sourceLine);
} // namespace KvCommon::DebugLogLine
