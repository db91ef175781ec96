// The interfaces of the task thread pool: a command to run, a task that posts commands
// itself, the callback through which it posts them, and the pool.
#pragma once

#include <windows.h>

namespace RX::Interface
{
struct IThreadTask;

// A queued piece of work. It has no virtual destructor: a command is disposed of only through
// Free, or by its creator, who knows its class.
struct IThreadCommand
{
    // The task that posted the command, or null; the pool never sets it.
    IThreadTask* m_pIThreadTask = nullptr;

    virtual HRESULT Invoke() = 0;
    // A new command to queue in place of this one, or null.
    virtual IThreadCommand* Clone() = 0;
    // Releases the command, its memory included.
    virtual void Free() = 0;

protected:
    ~IThreadCommand() = default;
};

// What a started task posts its commands through.
struct IThreadTaskCallBack
{
    virtual bool PostCommand(IThreadCommand* command) = 0;
    virtual ~IThreadTaskCallBack() = default;
};

// A task that posts several commands itself.
struct IThreadTask
{
    // false refuses the start.
    virtual bool OnStartTask() = 0;
    // A command of the task has run and was freed: the address only tells which one.
    virtual void OnCommandFinished(IThreadCommand* command) = 0;
    virtual ~IThreadTask() = default;
    virtual void Run(IThreadTaskCallBack* callback) = 0;
};

struct IThreadPool
{
    // Runs the command at once on the calling thread; the caller keeps it.
    virtual HRESULT SendQueueCommand(IThreadCommand* command) = 0;
    virtual HRESULT PostQueueCommand(IThreadCommand* command, const bool& clone) = 0;
    virtual HRESULT PostQueueCommandEx(IThreadCommand* command, const bool& clone, const bool& divert) = 0;
    virtual HRESULT PostQueueTask(IThreadTask& task) = 0;
    virtual ~IThreadPool() = default;
};
} // namespace RX::Interface
