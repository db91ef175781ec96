#include "server/process_record.h"

#include "core/process_context.h"

namespace winsim::server
{
ProcessIdentity OwnIdentity()
{
    const auto& self = process::Current();
    ProcessIdentity id;
    id.pid = static_cast<uint32_t>(self.pid);
    id.parentPid = static_cast<uint32_t>(self.parentPid);
    id.sessionId = static_cast<uint32_t>(self.sessionId);
    id.userName = self.userName;
    id.imagePath = self.imagePath;
    id.commandLine = self.commandLine;
    id.currentDirectory = self.currentDirectory;
    id.token = self.token;
    return id;
}

void WriteIdentity(Writer& out, const ProcessIdentity& identity)
{
    out.U32(identity.pid).U32(identity.parentPid).U32(identity.sessionId);
    out.Str(identity.userName).Str(identity.imagePath).Str(identity.commandLine).Str(identity.currentDirectory);
    out.Bytes(identity.token).U64(identity.createTime);
}

void ReadIdentity(Reader& in, ProcessIdentity& identity)
{
    identity.pid = in.U32();
    identity.parentPid = in.U32();
    identity.sessionId = in.U32();
    identity.userName = in.Str();
    identity.imagePath = in.Str();
    identity.commandLine = in.Str();
    identity.currentDirectory = in.Str();
    identity.token = in.Bytes();
    identity.createTime = in.U64();
}

void WriteRecord(Writer& out, const ProcessRecord& record)
{
    WriteIdentity(out, record.identity);
    out.U32(record.ended ? 1 : 0).U32(record.exitCode);
}

void ReadRecord(Reader& in, ProcessRecord& record)
{
    ReadIdentity(in, record.identity);
    record.ended = in.U32() != 0;
    record.exitCode = in.U32();
}
} // namespace winsim::server
