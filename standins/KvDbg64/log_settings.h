// What the library makes of the configuration block it is handed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace kvdbg
{
struct LogSettings
{
    bool serviceSession = false;
    bool robust = false;   // each line reaches the disk before the call returns
    bool debugger = false; // each line is also written to the standard error
    bool logProcess = false; // the process id is part of the file name
    uint64_t maxFileBytes = 0; // a file past this size is followed by the next
    std::u16string module;
    std::u16string folder; // Windows form
    std::u16string prefix;
    std::u16string file;
    std::u16string extension;
};

// Reads the 2148-byte block: LogUnitType is the size limit of one file in MiB (0: 10 MiB);
// the machine setting "MaxFileBytes" under HKLM\Software\WinSim\Standins\KvDbg64.dll, when
// set, takes its place. An empty folder is the library's own.
LogSettings ReadSettings(const void* block);

// "<prefix>_<module>_<file>_<pid>.<extension>" without its empty parts; the file that
// follows the n-th is "<...>.<n>.<extension>".
std::u16string FileName(const LogSettings& settings, DWORD processId, unsigned index);
} // namespace kvdbg
