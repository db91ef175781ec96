// The machine's process table: processes join it with the hello of their process connection
// (or when the server starts them) and leave it when they end; their exit codes stay with
// their records while handles to them are open.
#include "core/file_time.h"
#include "server/exit_record.h"
#include "server/process_object.h"
#include "server/process_record.h"
#include "server/server.h"

#include <processthreadsapi.h>
#include <winerror.h>

#include <algorithm>
#include <csignal>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace winsim::server
{
namespace
{
// The exit code of a process that ended without giving one: its exit status, or for a
// signal the Windows code of the matching failure.
uint32_t CodeFromStatus(int status)
{
    if (WIFEXITED(status))
        return static_cast<uint32_t>(WEXITSTATUS(status));
    switch (WTERMSIG(status))
    {
    case SIGSEGV:
    case SIGBUS:
        return 0xC0000005u; // access violation
    case SIGILL:
        return 0xC000001Du; // illegal instruction
    case SIGFPE:
        return 0xC0000094u; // integer division by zero
    case SIGABRT:
        return 3u; // what abort() gives
    default:
        return 1u;
    }
}
} // namespace

// HelloProcess: the process connection of a process; it joins the table (or takes up the
// record the server made when it started it).
void Server::OnHelloProcess(Connection& c, Reader& in)
{
    uint32_t version = in.U32();
    auto hello = std::make_shared<ProcessObject>();
    ReadIdentity(in, hello->record.identity);
    if (!in.Ok())
        return;
    if (version != kProtocolVersion)
        return Fail(c, ERROR_REVISION_MISMATCH);
    if (hello->record.identity.pid != static_cast<uint32_t>(c.peerPid))
        return Fail(c, ERROR_ACCESS_DENIED);
    auto it = m_processes.find(hello->record.identity.pid);
    std::shared_ptr<ProcessObject> process;
    if (it == m_processes.end())
    {
        process = std::move(hello);
        process->record.identity.createTime = FileTimeNow();
        m_processes[process->record.identity.pid] = process;
    }
    else if (!it->second->attached)
    {
        process = it->second; // started by the server, which knows it already
    }
    else
    {
        return Fail(c, ERROR_ALREADY_EXISTS);
    }
    process->attached = true;
    c.process = std::move(process);
    c.isProcess = true;
    c.helloDone = true;
    Fail(c, ERROR_SUCCESS);
}

// HelloThread: a thread's connection, for a process already in the table.
void Server::OnHelloThread(Connection& c, Reader& in)
{
    uint32_t version = in.U32();
    uint32_t pid = in.U32();
    uint32_t threadId = in.U32();
    if (!in.Ok())
        return;
    if (version != kProtocolVersion)
        return Fail(c, ERROR_REVISION_MISMATCH);
    auto it = m_processes.find(pid);
    if (pid != static_cast<uint32_t>(c.peerPid) || it == m_processes.end() || !it->second->attached)
        return Fail(c, ERROR_ACCESS_DENIED);
    c.process = it->second;
    c.threadId = threadId;
    c.helloDone = true;
    Fail(c, ERROR_SUCCESS);
}

std::shared_ptr<ProcessObject> Server::TargetProcess(Connection& c, Reader& in)
{
    return std::static_pointer_cast<ProcessObject>(Target(c, in, Kind::Process));
}

// OpenProcess: a handle to a running process of the machine, with its record.
void Server::OnOpenProcess(Connection& c, Reader& in)
{
    uint32_t pid = in.U32();
    if (!in.Ok())
        return;
    auto it = m_processes.find(pid);
    if (it == m_processes.end())
        return Fail(c, ERROR_INVALID_PARAMETER);
    Writer reply(ERROR_SUCCESS);
    reply.U32(c.process->handles.Add(it->second));
    WriteRecord(reply, it->second->record);
    Reply(c, reply);
}

// ProcessInfo: the record of the process behind a handle.
void Server::OnProcessInfo(Connection& c, Reader& in)
{
    auto process = TargetProcess(c, in);
    if (!process)
        return;
    Writer reply(ERROR_SUCCESS);
    WriteRecord(reply, process->record);
    Reply(c, reply);
}

// ExitCode: the full 32-bit exit code, STILL_ACTIVE while the process runs.
void Server::OnExitCode(Connection& c, Reader& in)
{
    auto process = TargetProcess(c, in);
    if (!process)
        return;
    Reply(c, Writer(ERROR_SUCCESS).U32(process->record.ended ? process->record.exitCode : STILL_ACTIVE));
}

// Terminate: ends the process with the exit code (ERROR_ACCESS_DENIED once it has ended).
void Server::OnTerminate(Connection& c, Reader& in)
{
    auto process = TargetProcess(c, in);
    uint32_t exitCode = in.U32();
    if (!process || !in.Ok())
        return;
    if (process->record.ended)
        return Fail(c, ERROR_ACCESS_DENIED);
    if (!process->exitReported)
    {
        process->exitReported = true;
        process->reportedCode = exitCode;
    }
    kill(static_cast<pid_t>(process->record.identity.pid), SIGKILL);
    Fail(c, ERROR_SUCCESS);
}

// ReportExit: the calling process ends with this code (ExitProcess, or main returning).
void Server::OnReportExit(Connection& c, Reader& in)
{
    uint32_t exitCode = in.U32();
    if (!in.Ok())
        return;
    if (!c.process->exitReported)
    {
        c.process->exitReported = true;
        c.process->reportedCode = exitCode;
    }
    Fail(c, ERROR_SUCCESS);
}

// Snapshot: the records of every running process, by pid.
void Server::OnSnapshot(Connection& c, Reader&)
{
    std::vector<ProcessObject*> running;
    for (auto& [pid, process] : m_processes)
        running.push_back(process.get());
    std::sort(running.begin(), running.end(),
              [](auto* a, auto* b) { return a->record.identity.pid < b->record.identity.pid; });
    Writer reply(ERROR_SUCCESS);
    reply.U32(static_cast<uint32_t>(running.size()));
    for (auto* process : running)
        WriteRecord(reply, process->record);
    Reply(c, reply);
}

void Server::EndProcess(ProcessObject& process, uint32_t exitCode)
{
    if (process.record.ended)
        return;
    uint32_t pid = process.record.identity.pid;
    auto it = m_processes.find(pid);
    auto keep = it != m_processes.end() ? it->second : nullptr; // the record outlives the table entry
    process.record.ended = true;
    process.record.exitCode = exitCode;
    if (!process.exitRecordFolder.empty())
        LeaveExitRecord(process.exitRecordFolder, pid, exitCode); // before it leaves the table
    AbandonMutexes(process, 0);
    for (auto& object : process.handles.TakeAll())
        Release(std::move(object));
    process.ownedMutexes.clear();
    m_processes.erase(pid);
    WakeWaiters(process);
}

void Server::ReapChildren()
{
    signalfd_siginfo info;
    while (read(m_signalFd, &info, sizeof info) == sizeof info)
    {
    }
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0)
    {
        auto it = m_processes.find(static_cast<uint32_t>(pid));
        if (it == m_processes.end())
            continue;
        auto process = it->second;
        EndProcess(*process, process->exitReported ? process->reportedCode : CodeFromStatus(status));
    }
}
} // namespace winsim::server
