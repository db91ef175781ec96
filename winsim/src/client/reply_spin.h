// Whether a connection's thread, having sent a call, first watches for the reply for a short
// while before it sleeps in the receive. The machine server mostly answers within a few
// microseconds; a thread that sleeps pays its own sleep and wake-up on top, which is most of a
// round trip. Watching pays only where the server runs beside the caller on a CPU of its own:
// never for a thread that may run on one CPU only; and a connection rests from it, for a number
// of calls, longer after each rest that did not help, when its replies keep coming later than
// the window (a slow request) or when the thread lost its CPU while it watched (a loaded host,
// where the watch takes a CPU that others wait for), until a reply comes in time again.
#pragma once

#include "core/internal_export.h"

#include <chrono>

namespace winsim::client
{
class WINSIM_INTERNAL ReplySpin
{
public:
    // How long a reply is watched for before the receive sleeps.
    static constexpr std::chrono::microseconds kWindow{15};
    // A pause between two looks at the connection this long means the thread lost its CPU.
    static constexpr std::chrono::microseconds kLostCpu{10};
    // Replies in a row later than the window before the connection rests.
    static constexpr unsigned kLateBeforeRest = 2;
    // Calls of the first rest; each rest whose next watch does not help is twice as long, up
    // to the longest.
    static constexpr unsigned kFirstRest = 16;
    static constexpr unsigned kLongestRest = 1024;

    enum class Watch
    {
        InTime,  // the reply came within the window
        Late,    // the window passed first
        LostCpu, // the thread lost its CPU while it watched
    };

    // For the calling thread: it watches only when it may run on more than one CPU.
    ReplySpin();
    explicit ReplySpin(bool mayWatch) : m_mayWatch(mayWatch) {}

    // How long to watch for the next call's reply: zero for not at all.
    std::chrono::microseconds Window();
    // How the last window went.
    void Watched(Watch watch);

private:
    void Rest();

    bool m_mayWatch;
    unsigned m_lateInRow = 0;
    unsigned m_restsInRow = 0; // since the last reply in time
    unsigned m_resting = 0;
};
} // namespace winsim::client
