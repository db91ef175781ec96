#include "kernel/clock.h"

#include "core/settings.h"
#include "core/text.h"

#include <synchapi.h>

#include <cstdlib>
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
} // namespace

double Rate()
{
    static const double rate = ReadRate();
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
