#include "message_table.h"

#include "PBManagementConsole.pb.h"

#include <gtest/gtest.h>

namespace rxprotobuf_test {
namespace {

namespace es = Korvalenti::Brindlex::EventString;
namespace pb = Korvalenti::Brindlex::PBDefinition;

template <class T>
MessageRow Row(std::string type_name, std::string_view known)
{
    return {&T::default_instance(), std::move(type_name), Wire(known)};
}

std::string EventString(const char* name)
{
    return std::string("Korvalenti.Brindlex.EventString.Parameters") + name;
}

std::string Console(const char* name)
{
    return std::string("Korvalenti.Brindlex.PBDefinition.") + name;
}

// Complete samples of the types that other samples hold.
constexpr std::string_view kVersions = R"({1:"" 2:"" 3:"" 4:"" 5:"" 6:"" 7:"" 8:"" 9:""})";
constexpr std::string_view kMalware = R"({1:"" 2:"" 3:"" 4:0 5:"" 6:"" 7:"" 8:"" 9:"" 10:0 11:"" 12:0})";
constexpr std::string_view kTaskInfo = R"({1:"" 2:0 3:0 4:0})";

std::string Text(std::string_view a, std::string_view b = {}, std::string_view c = {},
                 std::string_view d = {}, std::string_view e = {})
{
    return std::string(a).append(b).append(c).append(d).append(e);
}

std::vector<MessageRow> BuildRows()
{
    const std::string malware = Text("1:", kMalware);
    const std::string versions = Text("4:", kVersions);
    return {
        // Event-string parameters.
        Row<es::Parameters>(EventString(""), R"(1:{1:""})"),
        Row<es::Parameters_PathOnly>(EventString(".PathOnly"), R"(1:"")"),
        Row<es::Parameters_PathScope>(EventString(".PathScope"), R"(1:"" 2:0)"),
        Row<es::Parameters_RegkeyScope>(EventString(".RegkeyScope"), R"(1:"" 2:0)"),
        Row<es::Parameters_RegkeyRegvalue>(EventString(".RegkeyRegvalue"), R"(1:"" 2:"")"),
        Row<es::Parameters_EventLogSetting>(EventString(".EventLogSetting"),
            "1:0 2:0 3:{1:0 2:0} 4:0 5:0 6:{1:0 2:0 3:0 4:0 5:0 6:0} 7:0 8:0 9:0 10:0 "
            "11:{1:0 2:0 3:0 4:0 5:0 6:0 7:0 8:0 9:0} 12:0"),
        Row<es::Parameters_EventLogSetting_SystemLogSubSetting>(
            EventString(".EventLogSetting.SystemLogSubSetting"), "1:0 2:0"),
        Row<es::Parameters_EventLogSetting_ApprovedAccessLogSubSetting>(
            EventString(".EventLogSetting.ApprovedAccessLogSubSetting"), "1:0 2:0 3:0 4:0 5:0 6:0"),
        Row<es::Parameters_EventLogSetting_IntegrityMonitorLogSetting>(
            EventString(".EventLogSetting.IntegrityMonitorLogSetting"),
            "1:0 2:0 3:0 4:0 5:0 6:0 7:0 8:0 9:0"),
        Row<es::Parameters_EventLogSetting_LogLevelSetting>(
            EventString(".EventLogSetting.LogLevelSetting"), "1:1"),
        Row<es::Parameters_ScriptRule>(EventString(".ScriptRule"), R"(1:"" 2:"")"),
        Row<es::Parameters_ExceptionPathRule>(EventString(".ExceptionPathRule"), R"(1:"" 2:0)"),
        Row<es::Parameters_TrustedCertificateRule>(EventString(".TrustedCertificateRule"),
            R"(1:"" 2:"" 3:0 4:"" 5:"")"),
        Row<es::Parameters_NetworkVirusInfo>(EventString(".NetworkVirusInfo"),
            R"(1:"" 2:"" 3:"" 4:0 5:"" 6:0)"),
        Row<es::Parameters_ApiHookingInfo>(EventString(".ApiHookingInfo"), R"(1:"" 2:"" 3:"")"),
        Row<es::Parameters_CustomAction>(EventString(".CustomAction"), R"(1:"" 2:0 3:0)"),
        Row<es::Parameters_QuarantinedFileAction>(EventString(".QuarantinedFileAction"),
            R"(1:"" 2:0 3:0)"),
        Row<es::Parameters_DetailAccessInfo>(EventString(".DetailAccessInfo"), R"(1:"a")"),
        Row<es::Parameters_FileFolderAccessInfo>(EventString(".FileFolderAccessInfo"), R"(1:"" 2:{})"),
        Row<es::Parameters_RegistryAccessInfo>(EventString(".RegistryAccessInfo"), R"(1:"" 4:{})"),
        Row<es::Parameters_LegacyEvent>(EventString(".LegacyEvent"), R"(1:"")"),
        Row<es::Parameters_TrustedHash>(EventString(".TrustedHash"),
            R"(1:"" 2:"" 3:0 4:0 5:0 6:"" 7:"")"),
        Row<es::Parameters_ScanVersions>(EventString(".ScanVersions"),
            R"(1:"" 2:"" 3:"" 4:"" 5:"" 6:"" 7:"" 8:"" 9:"")"),
        Row<es::Parameters_QeResult>(EventString(".QeResult"),
            Text(R"(1:0 2:"" 3:"" 4:)", kVersions, " 5:", kVersions)),
        Row<es::Parameters_ScanStart>(EventString(".ScanStart"), Text("1:0 2:", kVersions, " 3:0")),
        Row<es::Parameters_ScanEnd>(EventString(".ScanEnd"),
            Text("1:0 2:0 3:", kVersions, R"( 4:"" 5:"" 6:0 7:0 8:0 9:0 10:0)")),
        Row<es::Parameters_Malware>(EventString(".Malware"), kMalware.substr(1, kMalware.size() - 2)),
        Row<es::Parameters_ScanActionSuccess>(EventString(".ScanActionSuccess"),
            Text(malware, " 2:0 3:0 ", versions)),
        Row<es::Parameters_ScanActionFailure>(EventString(".ScanActionFailure"),
            Text(malware, " 2:0 3:0 ", versions)),
        Row<es::Parameters_ScanEvent>(EventString(".ScanEvent"), R"(1:"g")"),
        Row<es::Parameters_InitApprovedListError>(EventString(".InitApprovedListError"), "1:5"),
        Row<es::Parameters_PrescanResult>(EventString(".PrescanResult"), R"(1:"" 2:0 3:0 4:0)"),
        Row<es::Parameters_PrescanResult_FileInfo>(EventString(".PrescanResult.FileInfo"),
            R"(1:"" 2:"")"),
        Row<es::Parameters_FilelessAttack>(EventString(".FilelessAttack"), R"(1:"a")"),
        Row<es::Parameters_FilelessAttackRule>(EventString(".FilelessAttackRule"), R"(1:"a")"),

        // Management-console messages.
        Row<pb::TaskInfo>(Console("TaskInfo"), kTaskInfo.substr(1, kTaskInfo.size() - 2)),
        Row<pb::TaskInfo_SetClientStatus>(Console("TaskInfo.SetClientStatus"), "1:1"),
        Row<pb::TaskInfo_DebugCommand>(Console("TaskInfo.DebugCommand"), "1:1"),
        Row<pb::TaskInfo_ApplyPatch>(Console("TaskInfo.ApplyPatch"), "1:0"),
        Row<pb::TaskInfo_SetConfiguration>(Console("TaskInfo.SetConfiguration"), R"(1:"a")"),
        Row<pb::TaskInfo_SetApprovedList>(Console("TaskInfo.SetApprovedList"), "1:1"),
        Row<pb::TaskInfo_InitializeApprovedList>(Console("TaskInfo.InitializeApprovedList"), "1:1"),
        Row<pb::ClientLogData>(Console("ClientLogData"), R"(1:{1:"" 3:1 4:0 5:1000 7:""})"),
        Row<pb::ClientLogData_Log>(Console("ClientLogData.Log"), R"(1:"" 3:1 4:0 5:1000 7:"")"),
        Row<pb::ClientLogData_Log_BlockedInfo>(Console("ClientLogData.Log.BlockedInfo"),
            R"(1:"" 2:"" 3:"" 4:0 5:"" 6:"" 7:"" 8:"" 9:"" 10:{1:0} 11:1 12:"" 13:1)"),
        Row<pb::ClientLogData_Log_BlockedInfo_RCA>(Console("ClientLogData.Log.BlockedInfo.RCA"), "1:0"),
        Row<pb::ClientLogData_ActionResult>(Console("ClientLogData.ActionResult"),
            Text("1:", kTaskInfo, R"( 2:"" 3:1 4:"")")),
        Row<pb::SetTask>(Console("SetTask"), R"(1:0 2:"")"),
        Row<pb::SetTask_DebugCommand>(Console("SetTask.DebugCommand"), "1:1"),
        Row<pb::SetTask_PatchInfo>(Console("SetTask.PatchInfo"), R"(1:"" 2:0)"),
        Row<pb::SetTask_ApprovedListCommand>(Console("SetTask.ApprovedListCommand"), "1:0"),
        Row<pb::SetTask_ScanOptions>(Console("SetTask.ScanOptions"), "1:0 6:0 7:0 8:0 9:0 10:0 11:0"),
        Row<pb::TrustedHash>(Console("TrustedHash"), R"(1:"g")"),
        Row<pb::TrustedHash_ValueType>(Console("TrustedHash.ValueType"), R"(1:"" 2:0)"),
        Row<pb::NewPassword>(Console("NewPassword"), R"(1:"g")"),
        Row<pb::OSVersionInfo>(Console("OSVersionInfo"), "1:1"),
        Row<pb::RandomizationGroup>(Console("RandomizationGroup"), R"(1:"g")"),
        Row<pb::InitializeApprovedList>(Console("InitializeApprovedList"), R"(1:"")"),
        Row<pb::PreventionState>(Console("PreventionState"), R"(1:"" 2:1 3:0)"),
        Row<pb::SetClientStatus>(Console("SetClientStatus"), "1:1"),
        Row<pb::ClientStatus>(Console("ClientStatus"), R"(2:"c")"),
        Row<pb::AgentStatus>(Console("AgentStatus"), R"(1:"")"),
        Row<pb::AgentStatus_NATPolicy>(Console("AgentStatus.NATPolicy"), "1:0"),
        Row<pb::ConfigurationState>(Console("ConfigurationState"), R"(1:"" 2:1 3:0)"),
        Row<pb::SetAgentStatus>(Console("SetAgentStatus"), R"(1:{1:"" 2:1 3:0})"),
        Row<pb::EventAction>(Console("EventAction"), R"(1:{1:"" 2:"" 3:1 4:""})"),
        Row<pb::EventAction_Action>(Console("EventAction.Action"), R"(1:"" 2:"" 3:1 4:"")"),
        Row<pb::CheckFileHash>(Console("CheckFileHash"), R"(1:"")"),
        Row<pb::NotificationBundle>(Console("NotificationBundle"), R"(1:"")"),
        Row<pb::RequestUpdate>(Console("RequestUpdate"), R"(1:"")"),
        Row<pb::CollectDebugStatus>(Console("CollectDebugStatus"), Text("1:", kTaskInfo)),
    };
}

} // namespace

const std::vector<MessageRow>& MessageRows()
{
    static const std::vector<MessageRow> rows = BuildRows();
    return rows;
}

const MessageRow& RowOf(const MessageLite& prototype)
{
    for (const MessageRow& row : MessageRows())
        if (row.type_name == prototype.GetTypeName())
            return row;
    ADD_FAILURE() << "no row for " << prototype.GetTypeName();
    return MessageRows().front();
}

std::string WithoutField(std::string_view bytes, int number)
{
    std::string out;
    for (const std::string& record : Records(bytes))
        if (FieldNumber(record) != number)
            out += record;
    return out;
}

} // namespace rxprotobuf_test
