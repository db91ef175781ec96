#include "KvComn_DebugLogLine.h"

#include "KvComn_String.h"

#include <shlwapi.h>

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
    int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, name, -1, nullptr, 0);
    if (length <= 1)
        return {};
    std::u16string wide(static_cast<size_t>(length), u'\0');
    length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, name, -1, wide.data(), length);
    wide.resize(length > 0 ? static_cast<size_t>(length - 1) : 0);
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
