#include "KvComn_ThreadBaseEx.h"

#include "KvComn_Process.h"
#include "KvComn_ThreadRaise.h"

#include <new>
#include <vector>

namespace KvCommon::Thread
{
namespace
{
constexpr DWORD kAllInput = 0x04FF; // QS_ALLINPUT

// Rejects what neither wait helper can wait for.
void CheckWaitArguments(DWORD count, const HANDLE* handles)
{
    if (count == 0 || !handles || count >= MAXIMUM_WAIT_OBJECTS)
        KVCOMN_THREAD_RAISE(ERROR_BAD_ARGUMENTS);
}

// Copies count handles into an array of their own; a failed allocation raises `code`.
std::vector<HANDLE> CopyHandles(const HANDLE* first, size_t count, DWORD code)
{
    try
    {
        return std::vector<HANDLE>(first, first + count);
    }
    catch (const std::bad_alloc&)
    {
        KVCOMN_THREAD_RAISE(code);
    }
}
} // namespace

bool BaseEx::Create(const size_t& count, const AccessControl::SecurityAttributes& attributes, StartRoutine routine,
                    void* argument)
{
    if (count == 0 || count > kMaxThreads || !routine)
        KVCOMN_THREAD_RAISE(ERROR_INVALID_PARAMETER);
    // The creating call takes the attributes without changing them.
    auto* security = const_cast<AccessControl::SecurityAttributes*>(&attributes);
    for (size_t i = 0; i < count; ++i)
    {
        unsigned id = 0;
        auto handle =
            reinterpret_cast<HANDLE>(::_beginthreadex(security, 0, routine, argument, CREATE_SUSPENDED, &id));
        if (!handle)
            KVCOMN_THREAD_RAISE(ERROR_SERVICE_NO_THREAD);
        try
        {
            m_Threads.emplace(id, handle);
        }
        catch (...)
        {
            Terminate(handle); // never started: nobody else could end it
            throw;
        }
    }
    return true;
}

bool BaseEx::Resume(const int& priority)
{
    if (m_Threads.empty())
        KVCOMN_THREAD_RAISE(ERROR_SERVICE_NO_THREAD);
    for (auto it = m_Threads.begin(); it != m_Threads.end(); ++it)
    {
        HANDLE thread = it->second;
        if (!thread)
            KVCOMN_THREAD_RAISE(ERROR_INVALID_HANDLE);
        // Counted as resumed before it runs: a failure to count it leaves it suspended, so that
        // a clean-up never takes a running thread for one that never started.
        m_Resumed.insert(it->first);
        if (!::SetThreadPriority(thread, priority) || ::ResumeThread(thread) == 0xFFFFFFFF)
        {
            const DWORD error = ::GetLastError(); // before the clean-up calls change it
            Terminate(thread);
            m_Resumed.erase(it->first);
            m_Threads.erase(it);
            KVCOMN_THREAD_RAISE(error);
        }
    }
    return true;
}

bool BaseEx::Wait(const DWORD& timeout, const bool& pumpMessages)
{
    if (m_Threads.empty())
        KVCOMN_THREAD_RAISE(ERROR_INVALID_DATA);
    std::vector<HANDLE> handles;
    try
    {
        handles.reserve(m_Threads.size());
    }
    catch (const std::bad_alloc&)
    {
        KVCOMN_THREAD_RAISE(ERROR_INVALID_HANDLE);
    }
    for (const auto& [id, handle] : m_Threads)
        handles.push_back(handle);
    for (size_t start = 0; start < handles.size(); start += kWaitGroup)
    {
        const DWORD group = static_cast<DWORD>(std::min<size_t>(kWaitGroup, handles.size() - start));
        DWORD result = 0;
        const bool ended = pumpMessages ? WaitForThreadsWithMessages(group, &handles[start], true, timeout, &result)
                                        : WaitForThreads(group, &handles[start], true, timeout, &result);
        if (!ended)
            KVCOMN_THREAD_RAISE(result);
    }
    return true;
}

void BaseEx::Join() noexcept
{
    for (const auto& [id, handle] : m_Threads)
        if (handle)
            ::WaitForSingleObject(handle, INFINITE);
}

bool BaseEx::Close()
{
    for (const auto& [id, handle] : m_Threads)
        if (handle)
            ::CloseHandle(handle);
    m_Threads.clear();
    m_Resumed.clear();
    return true;
}

bool BaseEx::Terminate(HANDLE thread)
{
    if (!thread)
        return true;
    ::TerminateThread(thread, ERROR_OPERATION_ABORTED);
    ::CloseHandle(thread);
    return true;
}

void BaseEx::CancelSuspended()
{
    for (auto it = m_Threads.begin(); it != m_Threads.end();)
    {
        if (m_Resumed.count(it->first))
        {
            ++it;
            continue;
        }
        Terminate(it->second);
        it = m_Threads.erase(it);
    }
}

bool BaseEx::WaitForThreads(const DWORD& count, const HANDLE* handles, const bool& waitAll, DWORD timeout,
                            DWORD* result)
{
    CheckWaitArguments(count, handles);
    const DWORD waited = ::WaitForMultipleObjects(count, handles, waitAll, timeout);
    if (result)
        *result = waited;
    if (waited < WAIT_OBJECT_0 + count)
        return true;
    if (waited == WAIT_TIMEOUT)
        return false;
    KVCOMN_THREAD_RAISE(waited == WAIT_FAILED ? ::GetLastError() : waited);
}

bool BaseEx::WaitForThreadsWithMessages(const DWORD& count, const HANDLE* handles, const bool& waitAll,
                                        DWORD timeout, DWORD* result)
{
    CheckWaitArguments(count, handles);
    std::vector<HANDLE> remaining = CopyHandles(handles, count, ERROR_SERVICE_NO_THREAD);
    for (;;)
    {
        Process::DispatchWaitingMessages();
        const auto left = static_cast<DWORD>(remaining.size());
        const DWORD waited = ::MsgWaitForMultipleObjects(left, remaining.data(), FALSE, timeout, kAllInput);
        if (result)
            *result = waited;
        if (waited == WAIT_OBJECT_0 + left)
            continue; // input arrived
        if (waited == WAIT_TIMEOUT)
            return false;
        if (waited == WAIT_FAILED)
            KVCOMN_THREAD_RAISE(::GetLastError());
        if (waited >= WAIT_OBJECT_0 + left)
            KVCOMN_THREAD_RAISE(waited);
        if (!waitAll)
            return true;
        remaining.erase(remaining.begin() + (waited - WAIT_OBJECT_0));
        if (remaining.empty())
            return true;
    }
}
} // namespace KvCommon::Thread
