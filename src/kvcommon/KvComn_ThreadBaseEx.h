// A set of threads that share one start routine: created suspended, then given a priority and
// resumed together, waited for together (with or without pumping window messages) and closed
// together. Every failure raises a KvCommon::Thread::Exception with a Windows error code.
#pragma once

#include "KvComn_SecurityAttributes.h"

#include <windows.h>
#include <process.h>

#include <map>
#include <set>

namespace KvCommon::Thread
{
using StartRoutine = _beginthreadex_proc_type;

// An empty base of thread classes.
class Base
{
public:
    virtual ~Base() = default;
};

class BaseEx
{
public:
    static constexpr size_t kMaxThreads = 2028;
    // Threads are waited for in groups of at most this many handles.
    static constexpr DWORD kWaitGroup = 63;

    BaseEx() = default;
    // Forgets the threads without closing their handles: an owner calls Close first.
    virtual ~BaseEx() = default;
    BaseEx(const BaseEx&) = delete;
    BaseEx& operator=(const BaseEx&) = delete;

    // Adds count new suspended threads (1 to 2028) running routine(argument); threads made
    // before a failure stay in the set, suspended.
    bool Create(const size_t& count, const AccessControl::SecurityAttributes& attributes, StartRoutine routine,
                void* argument);
    // Gives every thread the priority and resumes it; a thread that fails is terminated and
    // leaves the set, the ones after it stay suspended.
    bool Resume(const int& priority);
    // Returns when every thread has ended; raises 258 when a group did not end in time.
    bool Wait(const DWORD& timeout, const bool& pumpMessages);
    // Waits for every thread in turn without a time-out, allocating nothing: the wait of a
    // clean-up that must not fail.
    void Join() noexcept;
    // Closes every handle and empties the set; waits for nothing and stops nothing.
    bool Close();
    // Ends a thread that never started, with exit code 995, and closes its handle.
    bool Terminate(HANDLE thread);
    // Ends the threads that were never resumed and takes them out of the set, so that a
    // clean-up waits only for threads that run.
    void CancelSuspended();

    // true when the wait was satisfied, false on time-out; the wait result goes to result.
    static bool WaitForThreads(const DWORD& count, const HANDLE* handles, const bool& waitAll, DWORD timeout,
                               DWORD* result);
    static bool WaitForThreadsWithMessages(const DWORD& count, const HANDLE* handles, const bool& waitAll,
                                           DWORD timeout, DWORD* result);

    size_t GetCount() const { return m_Threads.size(); }

private:
    std::map<DWORD, HANDLE> m_Threads; // by thread identifier, in ascending order
    std::set<DWORD> m_Resumed;
};
} // namespace KvCommon::Thread
