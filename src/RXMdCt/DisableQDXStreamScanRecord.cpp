// Recording the stream-scan switch-off of a failed firewall-driver update: a warning event in
// the event log, and a client-log record in the upload queue of the local database.
#include "RXMdCt.h"

#include "EventData.h"
#include "EventLogHelper.h"
#include "Guid.h"
#include "KvComn_DebugLog.h"
#include "McSerializeHelper.h"
#include "PBManagementConsole.pb.h"
#include "RX_ResultCodes.h"
#include "RX_Utility.h"
#include "UploadDataRecord.h"

#include <new>
#include <string>

namespace Level = KvCommon::TraceLevel;
namespace PB = Korvalenti::Brindlex::PBDefinition;
using namespace RX::Result;

namespace
{
// The switch-off's event and its entry in the console's log.
constexpr DWORD kEventMask = 1;
constexpr WORD kEventCategory = 1;
constexpr DWORD kEventId = 1023;
constexpr int kLogSeverity = 2;
constexpr int kLogCategory = 1000;
// The record type of a client-log message in the upload queue.
constexpr DWORD kClientLogRecordType = 0x21000005;

// The client-log message with its one entry, serialised into `bytes`.
HRESULT BuildClientLog(const FILETIME* time, std::string& bytes)
{
    PB::ClientLogData pb_log_array;
    PB::ClientLogData_Log* entry = pb_log_array.add_log();
    HRESULT hr = GenerateEventGuidStr(entry->mutable_log_guid());
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::SaveDisableQDXStreamScanEventToDB() - ::GenerateEventGuidStr() failed. "
                                u"[0x%08x]",
                hr);
        return hr;
    }
    entry->set_severity(static_cast<PB::LogSeverity>(kLogSeverity));
    entry->set_event_id(static_cast<int32_t>(kEventId));
    entry->set_log_category(static_cast<PB::LogCategory>(kLogCategory));
    hr = SerializeFileTime(time, entry->mutable_logged_time());
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::SaveDisableQDXStreamScanEventToDB() - ::SerializeFileTime() failed. "
                                u"[0x%08x]",
                hr);
        return hr;
    }
    bool serialised = false;
    try
    {
        serialised = pb_log_array.SerializeToString(&bytes);
    }
    catch (const google::protobuf::FatalException&)
    {
        // The runtime refuses a message that lacks a required field.
        serialised = false;
    }
    if (!serialised)
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::SaveDisableQDXStreamScanEventToDB() - pb_log_array.SerializeToString() "
                                u"failed. [0x%08x]",
                hr);
        return kLibraryCallFailed;
    }
    return kSuccess;
}
} // namespace

HRESULT CRXMdCtApp::WriteDisableQDXStreamScanEventLog(const FILETIME*)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::WriteDisableQDXStreamScanEventLog()...");
    RX::DataTypes::EventLogData event(kEventMask, EVENTLOG_WARNING_TYPE, kEventCategory, kEventId);
    HRESULT hr = EventLogHelper::WriteEventLog(&event);
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::WriteDisableQDXStreamScanEventLog() - EventLogHelper::WriteEventLog "
                                u"failed. [0x%08x]",
                hr);
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::WriteDisableQDXStreamScanEventLog()...");
    return hr;
}

HRESULT CRXMdCtApp::SaveDisableQDXStreamScanEventToDB(const FILETIME* pftTime)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::SaveDisableQDXStreamScanEventToDB()...");
    std::string msg;
    UploadDataInfo info{};
    info.type = kClientLogRecordType;
    CGuid guid;
    HRESULT hr = guid.Generate();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::SaveDisableQDXStreamScanEventToDB() - ::guid.Generate() failed. "
                                u"[0x%08x]",
                hr);
        return hr;
    }
    info.http_guid = *guid.GetGuid();
    // Building the message, the record and the folder's text all allocate: no exception leaves.
    try
    {
        hr = BuildClientLog(pftTime, msg);
        if (FAILED(hr))
            return hr;
        KVTRACE(Level::Fact,
                u"CRXMdCtApp::SaveDisableQDXStreamScanEventToDB() - info->type:[0x%08x], msg->size:[%d] GUID[%s].",
                info.type, static_cast<int>(msg.size()), GuidToString(info.http_guid).c_str());
        RX::DataTypes::InsertWarning command(UploadDataRecord(info, msg, false, u""));
        hr = EventLogHelper::WriteMsgToDB(&command, GetInstalledFolder(), u"");
    }
    catch (const std::bad_alloc&)
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::SaveDisableQDXStreamScanEventToDB() - memory allocate error.");
        return kNoMemory;
    }
    catch (...)
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::SaveDisableQDXStreamScanEventToDB() - exception occurs.");
        return kFailed;
    }
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::SaveDisableQDXStreamScanEventToDB() - EventLogHelper::WriteMsgToDB() "
                                u"failed. [0x%08x]",
                hr);
    else
        KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::SaveDisableQDXStreamScanEventToDB()...");
    return hr;
}
