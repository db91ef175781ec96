// The machine's process table: processes join it with the hello of their process connection
// (or when the server starts them) and leave it when they end; their exit codes stay with
// their records while handles to them are open.
#include "core/file_time.h"
#include "server/caller_rights.h"
#include "server/process_object.h"
#include "server/process_record.h"
#include "server/server.h"
#include "server/service_exits.h"

#include "core/journal.h"
#include "core/machine.h"
#include "core/text.h"

#include <processthreadsapi.h>
#include <winerror.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace winsim::server
{
namespace
{
// How long the server tries to record a service process's end while the database stays held,
// as long as a client of the database waits for it.
constexpr std::chrono::seconds kRecordPatience{30};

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
void Server::On(Connection& c, const HelloProcessRequest& request)
{
    if (request.version != kProtocolVersion)
        return AnswerStatus(c, ERROR_REVISION_MISMATCH);
    const ProcessIdentity& identity = request.identity;
    if (identity.pid != static_cast<uint32_t>(c.peerPid))
        return AnswerStatus(c, ERROR_ACCESS_DENIED);
    auto it = m_processes.find(identity.pid);
    // An ending one is gone from the host: the pid is free. One the server started it knows.
    const bool fresh = it == m_processes.end() || it->second->ending;
    if (!fresh && it->second->attached)
        return AnswerStatus(c, ERROR_ALREADY_EXISTS);
    if (!m_quota.Charge(fresh ? identity : it->second->record.identity, c.quotaKey))
        return AnswerStatus(c, ERROR_NOT_ENOUGH_QUOTA);
    std::shared_ptr<ProcessObject> process;
    if (fresh)
    {
        process = std::make_shared<ProcessObject>();
        process->record.identity = identity;
        process->record.identity.createTime = FileTimeNow();
        m_processes[identity.pid] = process;
    }
    else
    {
        process = it->second;
    }
    process->attached = true;
    c.process = std::move(process);
    c.isProcess = true;
    c.threadId = request.threadId;
    c.helloDone = true;
    AnswerStatus(c, ERROR_SUCCESS);
}

// HelloThread: a thread's connection, for a process already in the table.
void Server::On(Connection& c, const HelloThreadRequest& request)
{
    if (request.version != kProtocolVersion)
        return AnswerStatus(c, ERROR_REVISION_MISMATCH);
    auto it = m_processes.find(request.pid);
    if (request.pid != static_cast<uint32_t>(c.peerPid) || it == m_processes.end() || !it->second->attached)
        return AnswerStatus(c, ERROR_ACCESS_DENIED);
    if (!m_quota.Charge(it->second->record.identity, c.quotaKey))
        return AnswerStatus(c, ERROR_NOT_ENOUGH_QUOTA);
    c.process = it->second;
    c.threadId = request.threadId;
    c.helloDone = true;
    AnswerStatus(c, ERROR_SUCCESS);
}

// StopServer: the server ends once this is answered; an administrator's request only.
void Server::On(Connection& c, const StopServerRequest&)
{
    if (const ProcessIdentity* caller = CallerOf(c); caller && !IsPrivileged(*caller))
        return AnswerStatus(c, ERROR_ACCESS_DENIED);
    m_stop = true;
    AnswerStatus(c, ERROR_SUCCESS);
}

const ProcessIdentity* Server::CallerOf(const Connection& c) const
{
    if (c.process)
        return &c.process->record.identity;
    const auto it = m_processes.find(static_cast<uint32_t>(c.peerPid));
    return it != m_processes.end() ? &it->second->record.identity : nullptr;
}

std::shared_ptr<ProcessObject> Server::TargetProcess(Connection& c, uint32_t handle)
{
    return std::static_pointer_cast<ProcessObject>(Target(c, handle, Kind::Process));
}

// OpenProcess: a handle to a running process of the machine, with its record.
void Server::On(Connection& c, const OpenProcessRequest& request)
{
    auto it = m_processes.find(request.pid);
    if (it == m_processes.end())
        return AnswerStatus(c, ERROR_INVALID_PARAMETER);
    Answer(c, ERROR_SUCCESS, OpenProcessReply{c.process->handles.Add(it->second), it->second->record});
}

// ProcessInfo: the record of the process behind a handle.
void Server::On(Connection& c, const ProcessInfoRequest& request)
{
    if (auto process = TargetProcess(c, request.handle))
        Answer(c, ERROR_SUCCESS, RecordReply{process->record});
}

// ExitCode: the full 32-bit exit code, STILL_ACTIVE while the process runs.
void Server::On(Connection& c, const ExitCodeRequest& request)
{
    if (auto process = TargetProcess(c, request.handle))
        Answer(c, ERROR_SUCCESS, ExitCodeReply{process->record.ended ? process->record.exitCode : STILL_ACTIVE});
}

// Terminate: ends the process with the exit code (ERROR_ACCESS_DENIED once it has ended).
void Server::On(Connection& c, const TerminateRequest& request)
{
    auto process = TargetProcess(c, request.handle);
    if (!process)
        return;
    if (process->record.ended)
        return AnswerStatus(c, ERROR_ACCESS_DENIED);
    if (process->ending)
        return AnswerStatus(c, ERROR_SUCCESS); // it has ended already; its pid may be another's now
    if (!process->exitReported)
    {
        process->exitReported = true;
        process->reportedCode = request.exitCode;
    }
    kill(static_cast<pid_t>(process->record.identity.pid), SIGKILL);
    AnswerStatus(c, ERROR_SUCCESS);
}

// ReportExit: the calling process ends with this code (ExitProcess, or main returning).
void Server::On(Connection& c, const ReportExitRequest& request)
{
    if (!c.process->exitReported)
    {
        c.process->exitReported = true;
        c.process->reportedCode = request.exitCode;
    }
    AnswerStatus(c, ERROR_SUCCESS);
}

// Snapshot: the records of the running processes after a pid, by pid, as many as fit one reply.
void Server::On(Connection& c, const SnapshotRequest& request)
{
    std::vector<const ProcessRecord*> after;
    for (auto& [pid, process] : m_processes)
        if (pid > request.after)
            after.push_back(&process->record);
    std::sort(after.begin(), after.end(), [](auto* a, auto* b) { return a->identity.pid < b->identity.pid; });
    SnapshotReply reply;
    size_t bytes = EncodeReply(ERROR_SUCCESS, reply).Data().size();
    for (const ProcessRecord* record : after)
    {
        Writer one;
        Put(one, *record);
        if (!reply.records.empty() && bytes + one.Data().size() > kMaxMessage)
        {
            reply.more = true;
            break;
        }
        bytes += one.Data().size();
        reply.records.push_back(*record);
    }
    Answer(c, ERROR_SUCCESS, reply);
}

void Server::EndProcess(ProcessObject& process, uint32_t exitCode)
{
    if (process.record.ended || process.ending)
        return;
    auto it = m_processes.find(process.record.identity.pid);
    if (process.service.empty() || it == m_processes.end() || it->second.get() != &process)
        return FinishEnd(process, exitCode);
    process.ending = true;
    process.endingCode = exitCode;
    process.endingSince = std::chrono::steady_clock::now();
    m_ending.push_back(it->second);
    Wake(); // the loop records it
}

void Server::FinishEnd(ProcessObject& process, uint32_t exitCode)
{
    uint32_t pid = process.record.identity.pid;
    auto it = m_processes.find(pid);
    std::shared_ptr<ProcessObject> keep; // the record outlives the table entry
    if (it != m_processes.end() && it->second.get() == &process)
    {
        keep = it->second;
        m_processes.erase(it);
    }
    process.ending = false;
    process.record.ended = true;
    process.record.exitCode = exitCode;
    AbandonMutexes(process, 0);
    for (auto& object : process.handles.TakeAll())
        Release(std::move(object));
    WakeWaiters(process);
}

void Server::RecordServiceExits()
{
    // While it serves, the server never waits for the database: the writer holding it may be
    // waiting for the server's answer. A busy database is tried again on a later turn of the loop.
    static const bool noWaiting = [] {
        try
        {
            machine::Exec("PRAGMA busy_timeout = 0");
        }
        catch (const machine::DbError&)
        {
        }
        return true;
    }();
    (void)noWaiting;
    auto recorder = TheServiceExitRecorder();
    auto running = [this](uint32_t pid) {
        auto it = m_processes.find(pid);
        return it != m_processes.end() && !it->second->ending;
    };
    auto now = std::chrono::steady_clock::now();
    auto ending = std::move(m_ending);
    m_ending.clear();
    for (auto& process : ending)
    {
        if (!process->ending)
            continue;
        const auto& identity = process->record.identity;
        Recorded recorded = recorder ? recorder(ServiceExit{process->service, identity.pid, identity.createTime,
                                                            process->endingCode, running})
                                     : Recorded::Done;
        if (recorded == Recorded::Busy && now - process->endingSince < kRecordPatience)
        {
            m_ending.push_back(process);
            continue;
        }
        if (recorded == Recorded::Busy)
            journal::Write("server", "the status of service " + text::ToUtf8(process->service) +
                                         " does not show the exit code of process " + std::to_string(identity.pid) +
                                         ": the machine database stayed locked");
        FinishEnd(*process, process->endingCode);
    }
}

void Server::ReapChildren()
{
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
