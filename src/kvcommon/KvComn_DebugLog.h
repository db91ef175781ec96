// The process-wide debug logger's write call. Until the logger is in place, lines go nowhere.
#pragma once

namespace KvCommon
{
class DebugLog
{
public:
    // source path, line, level (one bit), wide format and its arguments.
    template <typename... Args>
    static bool Trace(const char*, unsigned, unsigned, const char16_t*, const Args&...)
    {
        return true;
    }
};
} // namespace KvCommon
