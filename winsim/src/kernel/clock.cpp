#include "kernel/clock.h"

#include "core/machine.h"
#include "core/settings.h"
#include "core/text.h"

#include <synchapi.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace winsim::clock
{
namespace
{
double ReadRate()
{
    if (auto factor = settings::Dword(u"", u"ClockRate"))
        return *factor > 0 ? static_cast<double>(*factor) : 1.0;
    if (auto text = settings::String(u"", u"ClockRate"))
    {
        std::string narrow = winsim::text::ToUtf8(*text);
        char* end = nullptr;
        double factor = std::strtod(narrow.c_str(), &end);
        if (end != narrow.c_str() && factor > 0)
            return factor;
    }
    return 1.0;
}

// The rate last read and the machine's committed state it was read in (none when the reading
// thread could not tell it): while the state is the same, so is the setting.
struct KnownRate
{
    bool read = false;
    double rate = 1.0;
    std::optional<machine::CommittedMark> mark;
};
std::mutex g_knownLock;
KnownRate g_known;

// The machine's committed state, when this thread can tell it without opening a connection.
std::optional<machine::CommittedMark> StateNow() noexcept
{
    try
    {
        return machine::Connected() ? machine::CommittedState() : std::nullopt;
    }
    catch (...)
    {
        return std::nullopt;
    }
}
} // namespace

double Rate()
{
    auto mark = StateNow();
    {
        std::lock_guard<std::mutex> hold(g_knownLock);
        if (g_known.read && (!mark || g_known.mark == mark))
            return g_known.rate;
    }
    // The first read in this process (which opens the thread's connection when it has none: a
    // registry read fails into no setting, never out of the wait), or the machine changed since.
    const double rate = ReadRate();
    std::lock_guard<std::mutex> hold(g_knownLock);
    g_known = {true, rate, mark};
    return rate;
}

std::chrono::nanoseconds HostDuration(DWORD milliseconds)
{
    double ns = static_cast<double>(milliseconds) * 1e6 / Rate();
    return std::chrono::nanoseconds(static_cast<long long>(ns));
}

Deadline DeadlineAfter(DWORD milliseconds)
{
    if (milliseconds == INFINITE)
        return std::nullopt;
    return std::chrono::steady_clock::now() + HostDuration(milliseconds);
}

bool Passed(const Deadline& deadline)
{
    return deadline && std::chrono::steady_clock::now() >= *deadline;
}
} // namespace winsim::clock
