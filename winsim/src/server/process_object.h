// A process of the machine as the server records it: who it is, its handles, its exit code.
// The record lives while the process runs or a handle to it is open.
#pragma once

#include "server/objects.h"
#include "server/process_record.h"

#include <chrono>

namespace winsim::server
{
class MutexObject;

class ProcessObject : public Object
{
public:
    ProcessObject() : Object(Kind::Process) {}
    ~ProcessObject() override; // what its threads still hold is abandoned
    bool Signaled(const ThreadRef&) const override { return record.ended; }

    ProcessRecord record;
    bool serverChild = false;  // started by the server, which reaps it
    bool attached = false;     // its process connection said hello
    bool exitReported = false; // ExitProcess or TerminateProcess gave the code
    uint32_t reportedCode = 0;
    std::u16string service;       // not empty: the service it runs, whose status learns its end
    // It has ended and waits for its service's status to take the exit code (the database
    // was held by another writer); it counts as running until then.
    bool ending = false;
    uint32_t endingCode = 0;
    std::chrono::steady_clock::time_point endingSince;

    HandleTable handles;
    std::vector<MutexObject*> ownedMutexes; // the mutexes its threads hold now, oldest take first
};
} // namespace winsim::server
