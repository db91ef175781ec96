// A connection's call to the machine server: its reply is watched for a short while before the
// receive sleeps, only where that can pay, and every road of a reply ends as it does asleep.
#include <gtest/gtest.h>

#include "client/reply_spin.h"
#include "client/server_connection.h"
#include "core/unique_fd.h"

#include <winerror.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <sched.h>
#include <span>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <vector>
#include <unistd.h>

using winsim::client::ReplySpin;
using namespace std::chrono_literals;

namespace
{
// Which of `calls` calls watch for their reply ('w') and which do not ('.'), when the n-th
// watch goes as `watch(n)` says.
template <class HowItGoes> std::string Watches(ReplySpin& spin, size_t calls, HowItGoes watch)
{
    std::string pattern;
    size_t watched = 0;
    for (size_t i = 0; i < calls; ++i)
    {
        if (spin.Window().count() == 0)
        {
            pattern += '.';
            continue;
        }
        pattern += 'w';
        spin.Watched(watch(watched++));
    }
    return pattern;
}

std::string Times(char c, size_t n) { return std::string(n, c); }

size_t OpenDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}
} // namespace

TEST(ReplySpin, WatchesWhileRepliesComeInTimeAndRestsLongerEachTimeItDidNotHelp)
{
    using Watch = ReplySpin::Watch;
    const size_t k = ReplySpin::kLateBeforeRest;
    const auto inTime = [](size_t) { return Watch::InTime; };
    const auto late = [](size_t) { return Watch::Late; };
    {
        ReplySpin spin(true);
        EXPECT_EQ(Watches(spin, 100, inTime), Times('w', 100));
    }
    {
        ReplySpin spin(false);
        EXPECT_EQ(Watches(spin, 100, inTime), Times('.', 100)) << "one CPU: never";
    }
    {
        // A late reply now and then does not stop it.
        ReplySpin spin(true);
        EXPECT_EQ(Watches(spin, 100, [](size_t n) { return n % 3 == 2 ? Watch::Late : Watch::InTime; }),
                  Times('w', 100));
    }
    {
        // Late every time: a few, then rests of 16, 32, 64, ... calls, each after one more try.
        ReplySpin spin(true);
        EXPECT_EQ(Watches(spin, k + 16 + 1 + 32 + 1 + 64 + 1, late),
                  Times('w', k) + Times('.', 16) + "w" + Times('.', 32) + "w" + Times('.', 64) + "w");
        // ... up to the longest rest, however long it goes on.
        ReplySpin longRun(true);
        const std::string pattern = Watches(longRun, 100000, late);
        EXPECT_LT(std::count(pattern.begin(), pattern.end(), 'w'), 120);
        const size_t last = pattern.rfind('w');
        const size_t third = pattern.rfind('w', pattern.rfind('w', last - 1) - 1);
        EXPECT_EQ(pattern.substr(third, last - third + 1),
                  "w" + Times('.', 1024) + "w" + Times('.', 1024) + "w");
    }
    {
        // A reply in time after a rest: back to watching, and the next late one starts afresh.
        ReplySpin spin(true);
        EXPECT_EQ(Watches(spin, k + 16 + 1 + 5 + k + 16 + 1,
                          [k](size_t n) { return n >= k && n < k + 1 + 5 ? Watch::InTime : Watch::Late; }),
                  Times('w', k) + Times('.', 16) + Times('w', 1 + 5 + k) + Times('.', 16) + "w");
    }
    {
        // The CPU lost while watching: a rest at once, longer while it goes on.
        ReplySpin spin(true);
        EXPECT_EQ(Watches(spin, 2 + 16 + 1 + 32 + 1 + 3,
                          [](size_t n) { return n == 1 || n == 2 ? Watch::LostCpu : Watch::InTime; }),
                  "ww" + Times('.', 16) + "w" + Times('.', 32) + Times('w', 1 + 3));
    }
}

TEST(ReplySpin, AThreadThatMayRunOnOneCpuOnlyNeverWatches)
{
    // On a thread of its own, whose CPUs are changed and given back.
    auto windows = std::async(std::launch::async, [] {
        cpu_set_t all, one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        if (sched_getaffinity(0, sizeof all, &all) != 0 || sched_setaffinity(0, sizeof one, &one) != 0)
            return std::make_tuple(-1L, -1L, 0);
        long onOne = static_cast<long>(ReplySpin().Window().count());
        sched_setaffinity(0, sizeof all, &all);
        return std::make_tuple(onOne, static_cast<long>(ReplySpin().Window().count()), CPU_COUNT(&all));
    });
    auto [onOne, onAll, cpus] = windows.get();
    ASSERT_NE(onOne, -1L);
    EXPECT_EQ(onOne, 0);
    EXPECT_EQ(onAll > 0, cpus > 1);
}

// What the server's end of the connection does for the call.
enum class Peer
{
    Answers,         // answers it
    AnswersWithFd,   // answers it with a descriptor attached
    AnswersTooLarge, // answers it with a message larger than the largest
    Ends,            // ends the connection
};

TEST(ServerConnection, EveryRoadOfACallsReplyEndsTheSameWatchedOrAsleep)
{
    struct Case
    {
        Peer peer;
        bool first; // before the call (found by the watch), else after the window (asleep)
        DWORD error;
        uint32_t exitCode;
    };
    std::vector<Case> cases;
    for (bool first : {true, false})
    {
        cases.push_back({Peer::Answers, first, ERROR_SUCCESS, 7});
        cases.push_back({Peer::AnswersWithFd, first, ERROR_SUCCESS, 7});
        cases.push_back({Peer::AnswersTooLarge, first, RPC_S_SERVER_UNAVAILABLE, 0});
        cases.push_back({Peer::Ends, first, RPC_S_SERVER_UNAVAILABLE, 0});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "peer " << static_cast<int>(c.peer) << (c.first ? ", first" : ", late"));
        const size_t before = OpenDescriptors();
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        winsim::UniqueFd server(pair[1]);
        winsim::server::FitLargestMessage(server.Get());
        auto act = [&c, fd = server.Get()] {
            const std::string reply =
                winsim::server::EncodeReply(ERROR_SUCCESS, winsim::server::ExitCodeReply{7}).Data();
            int attached = dup(STDERR_FILENO);
            switch (c.peer)
            {
            case Peer::Answers:
                winsim::server::SendMessage(fd, reply);
                break;
            case Peer::AnswersWithFd:
                winsim::server::SendMessage(fd, reply, std::span<const int>(&attached, 1));
                break;
            case Peer::AnswersTooLarge:
            {
                const std::string tooLarge = reply + std::string(winsim::server::kMaxMessage, 'x');
                send(fd, tooLarge.data(), tooLarge.size(), MSG_NOSIGNAL);
                break;
            }
            case Peer::Ends:
                shutdown(fd, SHUT_WR);
                break;
            }
            close(attached);
        };
        std::promise<void> ready, done;
        std::thread peer([&, fd = server.Get(), called = done.get_future()] {
            if (c.first)
                act();
            ready.set_value();
            winsim::server::Inbox inbox;
            if (inbox.Receive(fd) != winsim::server::Inbox::Got::Message)
                return;
            if (!c.first)
            {
                std::this_thread::sleep_for(5ms);
                act();
            }
            // The connection stays open otherwise until the call is done (or long after it
            // should have been): a call must end with what it received, not with the close.
            called.wait_for(10s);
            shutdown(fd, SHUT_RDWR);
        });
        ready.get_future().wait();
        {
            winsim::client::ServerConnection connection{winsim::UniqueFd(pair[0])};
            winsim::server::ExitCodeReply reply;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(connection.Call(winsim::server::ExitCodeRequest{{4}}, reply), c.error);
            EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
            EXPECT_EQ(reply.exitCode, c.exitCode);
            done.set_value();
        }
        peer.join();
        server.Reset();
        EXPECT_EQ(OpenDescriptors(), before) << "a descriptor left open";
    }
}
