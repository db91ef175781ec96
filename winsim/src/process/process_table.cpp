#include "process/process_table.h"

#include "client/server_connection.h"
#include "core/handles.h"
#include "core/process_context.h"
#include "kernel/process_object.h"

#include <processthreadsapi.h>
#include <winerror.h>

namespace winsim::process
{

DWORD Snapshot(std::vector<ProcessRecord>& records)
{
    records.clear();
    for (server::SnapshotRequest request;;)
    {
        server::SnapshotReply reply;
        if (DWORD error = client::CallAnywhere(request, reply); error != ERROR_SUCCESS)
            return error;
        for (auto& record : reply.records)
            records.push_back(std::move(record));
        if (!reply.more || reply.records.empty())
            return ERROR_SUCCESS;
        request.after = records.back().identity.pid;
    }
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
    server::RecordReply reply;
    DWORD error = remote->Handle().Call(server::ProcessInfoRequest{}, reply);
    if (error == ERROR_SUCCESS)
        record = std::move(reply.record);
    return error;
}

DWORD RecordOfPid(DWORD pid, ProcessRecord& record)
{
    if (pid == Current().pid)
    {
        record = OwnRecord();
        return ERROR_SUCCESS;
    }
    server::OpenProcessReply reply;
    DWORD error = client::CallAnywhere(server::OpenProcessRequest{pid}, reply);
    if (error != ERROR_SUCCESS)
        return error;
    kernel::RemoteHandle handle(reply.handle); // closed again at once
    record = std::move(reply.record);
    return ERROR_SUCCESS;
}
} // namespace winsim::process
