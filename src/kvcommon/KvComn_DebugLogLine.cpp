#include "KvComn_DebugLogLine.h"

#include "KvComn_String.h"

#include <shlwapi.h>

#include <climits>
#include <cstring>

namespace KvCommon::DebugLogLine
{
LPCWSTR LevelTag(DWORD level)
{
    switch (level)
    {
    case 1:
        return u".w.";
    case 16:
        return u"@@@";
    case 256:
        return u"!!!";
    case 4096:
        return u"+++";
    case 0x10000:
        return u"###";
    default:
        return u"???";
    }
}

std::u16string SourceFileName(LPCSTR sourcePath)
{
    LPCSTR name = sourcePath ? ::PathFindFileNameA(sourcePath) : "";
    // One conversion: no byte of the name becomes more than one unit.
    const size_t bytes = std::strlen(name);
    if (bytes == 0 || bytes > static_cast<size_t>(INT_MAX))
        return {};
    std::u16string wide(bytes, u'\0');
    const int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, name, static_cast<int>(bytes), wide.data(),
                                             static_cast<int>(bytes));
    wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return wide;
}

std::u16string Build(const SYSTEMTIME& time, DWORD processId, DWORD threadId, DWORD level,
                     const std::u16string& moduleName, const std::u16string& message, LPCSTR sourcePath,
                     DWORD sourceLine)
{
    std::u16string line;
    String::Format(line, u"%02d/%02d/%04d %02d:%02d:%02d.%03d %04x:%04x %3s <%s> ", time.wDay, time.wMonth,
                   time.wYear, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds, processId, threadId,
                   LevelTag(level), moduleName.c_str());
    std::u16string tail;
    String::Format(tail, u" - %s(%lu)\r\n", SourceFileName(sourcePath).c_str(), sourceLine);
    line.reserve(line.size() + message.size() + tail.size());
    line += message;
    line += tail;
    return line;
}
} // namespace KvCommon::DebugLogLine
