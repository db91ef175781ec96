#include "process/process_table.h"

#include "core/handles.h"
#include "core/process_context.h"
#include "kernel/process_object.h"
#include "kernel/server_connection.h"

#include <processthreadsapi.h>
#include <winerror.h>

namespace winsim::process
{
using server::Code;
using server::Reader;
using server::Writer;

DWORD Snapshot(std::vector<ProcessRecord>& records)
{
    records.clear();
    Reader reply;
    DWORD error = kernel::CallAnywhere(Writer(Code::Snapshot), reply);
    if (error != ERROR_SUCCESS)
        return error;
    uint32_t count = reply.U32();
    for (uint32_t i = 0; i < count && reply.Ok(); ++i)
    {
        ProcessRecord record;
        server::ReadRecord(reply, record);
        records.push_back(std::move(record));
    }
    return reply.Ok() ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

ProcessRecord OwnRecord()
{
    const auto& self = Current();
    ProcessRecord record;
    auto& id = record.identity;
    id.pid = static_cast<uint32_t>(self.pid);
    id.parentPid = static_cast<uint32_t>(self.parentPid);
    id.sessionId = static_cast<uint32_t>(self.sessionId);
    id.userName = self.userName;
    id.imagePath = self.imagePath;
    id.commandLine = self.commandLine;
    id.currentDirectory = self.currentDirectory;
    id.token = self.token;
    return record;
}

DWORD RecordOf(HANDLE process, ProcessRecord& record)
{
    auto object = handles::LookupAs<kernel::ProcessRef>(process);
    if (!object)
        return ERROR_INVALID_HANDLE;
    auto remote = std::dynamic_pointer_cast<kernel::RemoteProcess>(object);
    if (!remote)
    {
        record = OwnRecord();
        return ERROR_SUCCESS;
    }
    Reader reply;
    DWORD error = remote->Handle().Call(Code::ProcessInfo, reply);
    if (error == ERROR_SUCCESS)
        server::ReadRecord(reply, record);
    return error;
}

DWORD RecordOfPid(DWORD pid, ProcessRecord& record)
{
    if (pid == Current().pid)
    {
        record = OwnRecord();
        return ERROR_SUCCESS;
    }
    Reader reply;
    DWORD error = kernel::CallAnywhere(Writer(Code::OpenProcess).U32(pid), reply);
    if (error != ERROR_SUCCESS)
        return error;
    kernel::RemoteHandle handle(reply.U32()); // closed again at once
    server::ReadRecord(reply, record);
    return ERROR_SUCCESS;
}
} // namespace winsim::process
