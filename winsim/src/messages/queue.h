// The message queue of one thread: the messages posted to it, in order, and whether input
// arrived since the thread last looked (what wakes MsgWaitForMultipleObjects). The window side
// of the layer posts to the same queues (PostMessageW goes to the queue of the window's thread)
// and dispatches through SetWindowDispatcher.
#pragma once

#include "kernel/waitable.h"

#include <winuser.h>

#include <deque>
#include <memory>

namespace winsim::messages
{
class Queue : public Waitable
{
public:
    const char* TypeName() const override { return "MessageQueue"; }
    // Under the wait lock: input arrived since the last look.
    bool IsSignaled(DWORD) const override { return m_newInput; }

    // Queues a posted message; ERROR_NOT_ENOUGH_QUOTA when the queue is full.
    DWORD Post(const MSG& message);
    void PostQuit(int exitCode);
    // The first message that passes the filter (see PeekMessageW), removed when asked.
    bool Peek(MSG& out, HWND window, UINT filterMin, UINT filterMax, bool remove);

private:
    std::deque<MSG> m_posted; // guarded by the wait lock, as the flags
    bool m_newInput = false;
    bool m_quit = false;
    int m_quitCode = 0;
};

// The calling thread's queue, made on first use.
std::shared_ptr<Queue> CurrentQueue();
// The queue of a thread of this process, or null when it has none (yet).
std::shared_ptr<Queue> QueueOf(DWORD threadId);

// The window side's dispatch of a message with a window (DispatchMessageW).
using WindowDispatcher = LRESULT (*)(const MSG& message);
void SetWindowDispatcher(WindowDispatcher dispatcher);
WindowDispatcher GetWindowDispatcher();
} // namespace winsim::messages
