// The end of a service's process, as the server hands it to the machine's services. The
// server is the parent of every process it starts and learns exactly how each one ended; the
// services keep each service's status in machine.db. They register the recorder once, and the
// server calls it when a process started for a service ends, before the process counts as
// ended: whoever a process's end wakes finds its service's status written.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace winsim::server
{
struct ServiceExit
{
    std::u16string_view service; // the service the process was started for
    uint32_t pid = 0;
    uint64_t createTime = 0; // the server's creation time of the process
    uint32_t exitCode = 0;
    // Whether a process of the machine still runs, from the server's own table (the recorder
    // runs inside the server and cannot ask it).
    std::function<bool(uint32_t pid)> running;
};

enum class Recorded
{
    Done, // written, or failed for good (the recorder logs why)
    Busy, // the database is held by another writer: the server tries again shortly
};

using ServiceExitRecorder = Recorded (*)(const ServiceExit& exit);

// Registers the recorder (at static initialisation); true.
bool SetServiceExitRecorder(ServiceExitRecorder recorder);
// The registered recorder; null when none is.
ServiceExitRecorder TheServiceExitRecorder();
} // namespace winsim::server
