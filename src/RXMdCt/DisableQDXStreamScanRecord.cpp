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
#include "StreamScanSwitchOffMark.h"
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
RX::DataTypes::EventLogData SwitchOffEvent()
{
    return RX::DataTypes::EventLogData(kEventMask, EVENTLOG_WARNING_TYPE, kEventCategory, kEventId);
}

// The record type of a client-log message in the upload queue.
constexpr DWORD kClientLogRecordType = 0x21000005;

// The client-log message with its one entry, whose identifier is given, serialised into
// `bytes`.
HRESULT BuildClientLog(const FILETIME* time, const std::string& logGuid, std::string& bytes)
{
    PB::ClientLogData pb_log_array;
    PB::ClientLogData_Log* entry = pb_log_array.add_log();
    entry->set_log_guid(logGuid);
    entry->set_severity(static_cast<PB::LogSeverity>(kLogSeverity));
    entry->set_event_id(static_cast<int32_t>(kEventId));
    entry->set_log_category(static_cast<PB::LogCategory>(kLogCategory));
    HRESULT hr = SerializeFileTime(time, entry->mutable_logged_time());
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
// The record of the switch-off, with its identifiers, stored in the upload queue: the queue's
// result, or the first failure.
HRESULT StoreRecord(const SwitchOffRecording& recording)
{
    std::string msg;
    UploadDataInfo info{};
    info.type = kClientLogRecordType;
    info.http_guid = recording.recordGuid;
    HRESULT hr = kSuccess;
    // Building the message, the record and the folder's text all allocate: no exception leaves.
    try
    {
        hr = BuildClientLog(&recording.time, recording.logGuid, msg);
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
} // namespace

HRESULT CRXMdCtApp::WriteDisableQDXStreamScanEventLog(const FILETIME*)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::WriteDisableQDXStreamScanEventLog()...");
    RX::DataTypes::EventLogData event = SwitchOffEvent();
    HRESULT hr = EventLogHelper::WriteEventLog(&event);
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::WriteDisableQDXStreamScanEventLog() - EventLogHelper::WriteEventLog "
                                u"failed. [0x%08x]",
                hr);
    KVTRACE(Level::EnterLeave, u"[Leave] CRXMdCtApp::WriteDisableQDXStreamScanEventLog()...");
    return hr;
}

HRESULT CRXMdCtApp::FindDisableQDXStreamScanEventLog(const SwitchOffRecording& recording, bool& bFound)
{
    HRESULT hr = EventLogHelper::FindEvent(SwitchOffEvent(), recording.eventAfter, recording.time, bFound);
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::FindDisableQDXStreamScanEventLog() - EventLogHelper::FindEvent() "
                                u"failed. [0x%08x]",
                hr);
    return hr;
}

DWORD CRXMdCtApp::NewestDisableQDXStreamScanEventNumber()
{
    DWORD dwNumber = 0;
    HRESULT hr = EventLogHelper::NewestEventNumber(SwitchOffEvent(), dwNumber);
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::NewestDisableQDXStreamScanEventNumber() - "
                                u"EventLogHelper::NewestEventNumber() failed. [0x%08x]",
                hr);
    return dwNumber;
}

HRESULT CRXMdCtApp::SaveDisableQDXStreamScanEventToDB(const FILETIME* pftTime)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::SaveDisableQDXStreamScanEventToDB()...");
    SwitchOffRecording recording;
    if (pftTime)
        recording.time = *pftTime;
    CGuid guid;
    HRESULT hr = guid.Generate();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::SaveDisableQDXStreamScanEventToDB() - ::guid.Generate() failed. "
                                u"[0x%08x]",
                hr);
        return hr;
    }
    recording.recordGuid = *guid.GetGuid();
    try
    {
        hr = GenerateEventGuidStr(&recording.logGuid);
    }
    catch (const std::bad_alloc&)
    {
        hr = kNoMemory;
    }
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CRXMdCtApp::SaveDisableQDXStreamScanEventToDB() - ::GenerateEventGuidStr() failed. "
                                u"[0x%08x]",
                hr);
        return hr;
    }
    return StoreRecord(recording);
}

HRESULT CRXMdCtApp::SaveDisableQDXStreamScanEventToDB(const SwitchOffRecording& recording)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CRXMdCtApp::SaveDisableQDXStreamScanEventToDB()...");
    return StoreRecord(recording);
}
