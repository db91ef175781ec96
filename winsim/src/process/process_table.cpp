#include "process/process_table.h"

#include "client/server_connection.h"
#include "core/handles.h"
#include "core/process_context.h"
#include "kernel/process_object.h"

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
    DWORD error = client::CallAnywhere(Writer(Code::Snapshot), reply);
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
    ProcessRecord record;
    record.identity = server::OwnIdentity();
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
    DWORD error = client::CallAnywhere(Writer(Code::OpenProcess).U32(pid), reply);
    if (error != ERROR_SUCCESS)
        return error;
    kernel::RemoteHandle handle(reply.U32()); // closed again at once
    server::ReadRecord(reply, record);
    return ERROR_SUCCESS;
}
} // namespace winsim::process
