// Every enumeration of both schemas and every field of an enumeration type.
#include "message_table.h"

#include "PBManagementConsole.pb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

namespace rxprotobuf_test {
namespace {

namespace es = Korvalenti::Brindlex::EventString;
namespace pb = Korvalenti::Brindlex::PBDefinition;

struct EnumRow
{
    const char* name;
    bool (*is_valid)(int);
    std::vector<int> accepted;  // ascending
};

std::vector<int> Range(int first, int last, int step = 1)
{
    std::vector<int> values;
    for (int v = first; v <= last; v += step)
        values.push_back(v);
    return values;
}

std::vector<int> Join(std::vector<int> values, std::initializer_list<int> more)
{
    values.insert(values.end(), more);
    return values;
}

const std::vector<EnumRow> kEnums = {
    {"TrustedHashType", es::TrustedHashType_IsValid, Range(-1, 0)},
    {"TrustedHashKind", es::TrustedHashKind_IsValid, Range(-1, 1)},
    {"QuarantineActionType", es::QuarantineActionType_IsValid, Range(0, 1)},
    {"FilelessAttackType", es::FilelessAttackType_IsValid, Range(1, 2)},
    {"ThreatType", es::ThreatType_IsValid, Range(-1, 7)},
    {"ThreatLevel", es::ThreatLevel_IsValid, Range(0, 2)},
    {"ScanActionType", es::ScanActionType_IsValid, Range(-1, 4)},
    {"ScanKind", es::ScanKind_IsValid, Range(0, 2)},
    {"TaskType", pb::TaskType_IsValid, Range(0, 18)},
    {"DebugCommandType", pb::DebugCommandType_IsValid, Range(1, 5)},
    {"PreventionType", pb::PreventionType_IsValid, Range(1, 11)},
    {"TaskStatus", pb::TaskStatus_IsValid, Range(0, 9)},
    {"TaskResult", pb::TaskResult_IsValid, Join(Range(0, 28), {100})},
    {"PatchStatus", pb::PatchStatus_IsValid, Range(0, 5)},
    {"ApprovedListInitStatus", pb::ApprovedListInitStatus_IsValid, Range(0, 2)},
    {"ActionType", pb::ActionType_IsValid, Range(1, 9)},
    {"LogSeverity", pb::LogSeverity_IsValid, Range(1, 5)},
    {"LogCategory", pb::LogCategory_IsValid, Range(1000, 5000, 500)},
    {"BlockKind", pb::BlockKind_IsValid, Range(1, 2)},
    {"ScanOptionKind", pb::ScanOptionKind_IsValid, Range(0, 2)},
    {"ScanActionOption", pb::ScanActionOption_IsValid, Range(-1, 3)},
    {"HashType", pb::HashType_IsValid, Range(-1, 0)},
    {"HashKind", pb::HashKind_IsValid, Range(-1, 1)},
    {"ClientStatusType", pb::ClientStatusType_IsValid, Range(1, 5)},
    {"FeatureState", pb::FeatureState_IsValid, Range(1, 3)},
    {"ConfigurationType", pb::ConfigurationType_IsValid, Range(1, 1)},
};

const EnumRow& Enum(std::string_view name)
{
    for (const EnumRow& row : kEnums)
        if (row.name == name)
            return row;
    ADD_FAILURE() << "no enumeration " << name;
    return kEnums.front();
}

bool Accepts(const EnumRow& row, long long value)
{
    return std::find(row.accepted.begin(), row.accepted.end(), value) != row.accepted.end();
}

// Numbers the enumeration refuses: next to its ends, -2, the largest int32 and the first
// number of every gap between accepted values.
std::vector<long long> Rejected(const EnumRow& row)
{
    std::vector<long long> values = {row.accepted.front() - 1LL, row.accepted.back() + 1LL, -2, INT_MAX};
    for (size_t i = 1; i < row.accepted.size(); ++i)
        if (row.accepted[i] > row.accepted[i - 1] + 1)
            values.push_back(row.accepted[i - 1] + 1LL);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

TEST(Enumerations, AcceptExactlyTheirValues)
{
    for (const EnumRow& row : kEnums)
    {
        SCOPED_TRACE(row.name);
        for (long long v = row.accepted.front() - 2LL; v <= row.accepted.back() + 2LL; ++v)
            EXPECT_EQ(row.is_valid(static_cast<int>(v)), Accepts(row, v)) << v;
        EXPECT_FALSE(row.is_valid(INT_MIN));
        EXPECT_FALSE(row.is_valid(INT_MAX));
    }
}

struct FieldRead
{
    bool present;
    int value;
    bool operator==(const FieldRead&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FieldRead& read)
{
    return out << (read.present ? "present " : "absent ") << read.value;
}

struct EnumFieldRow
{
    std::string name;
    const MessageLite* prototype;
    int number;
    const EnumRow* type;
    int default_value;
    std::function<FieldRead(const MessageLite&)> read;
};

template <class T, class E>
EnumFieldRow Field(const char* name, bool (T::*has)() const, E (T::*get)() const, int number,
                   const char* type, int default_value)
{
    return {name, &T::default_instance(), number, &Enum(type), default_value,
            [has, get](const MessageLite& message) {
                const auto& typed = static_cast<const T&>(message);
                return FieldRead{(typed.*has)(), static_cast<int>((typed.*get)())};
            }};
}

using TrustedHashP = es::Parameters_TrustedHash;
using MalwareP = es::Parameters_Malware;
using BlockedInfo = pb::ClientLogData_Log_BlockedInfo;
using ScanOptions = pb::SetTask_ScanOptions;

const std::vector<EnumFieldRow> kFields = {
    Field("Parameters.TrustedHash.hash_type", &TrustedHashP::has_hash_type, &TrustedHashP::hash_type, 3, "TrustedHashType", -1),
    Field("Parameters.TrustedHash.kind", &TrustedHashP::has_kind, &TrustedHashP::kind, 4, "TrustedHashKind", -1),
    Field("Parameters.QuarantinedFileAction.action", &es::Parameters_QuarantinedFileAction::has_action,
          &es::Parameters_QuarantinedFileAction::action, 3, "QuarantineActionType", 0),
    Field("Parameters.FilelessAttack.attack_type", &es::Parameters_FilelessAttack::has_attack_type,
          &es::Parameters_FilelessAttack::attack_type, 6, "FilelessAttackType", 1),
    Field("Parameters.Malware.threat_type", &MalwareP::has_threat_type, &MalwareP::threat_type, 10, "ThreatType", -1),
    Field("Parameters.Malware.threat_level", &MalwareP::has_threat_level, &MalwareP::threat_level, 12, "ThreatLevel", 0),
    Field("Parameters.ScanActionSuccess.action", &es::Parameters_ScanActionSuccess::has_action,
          &es::Parameters_ScanActionSuccess::action, 3, "ScanActionType", -1),
    Field("Parameters.ScanActionFailure.first_action", &es::Parameters_ScanActionFailure::has_first_action,
          &es::Parameters_ScanActionFailure::first_action, 2, "ScanActionType", -1),
    Field("Parameters.ScanActionFailure.second_action", &es::Parameters_ScanActionFailure::has_second_action,
          &es::Parameters_ScanActionFailure::second_action, 3, "ScanActionType", -1),
    Field("Parameters.ScanStart.scan_kind", &es::Parameters_ScanStart::has_scan_kind,
          &es::Parameters_ScanStart::scan_kind, 1, "ScanKind", 0),
    Field("Parameters.ScanEnd.scan_kind", &es::Parameters_ScanEnd::has_scan_kind,
          &es::Parameters_ScanEnd::scan_kind, 2, "ScanKind", 0),

    Field("TaskInfo.SetClientStatus.prevention_type", &pb::TaskInfo_SetClientStatus::has_prevention_type,
          &pb::TaskInfo_SetClientStatus::prevention_type, 1, "PreventionType", 1),
    Field("TaskInfo.DebugCommand.command_type", &pb::TaskInfo_DebugCommand::has_command_type,
          &pb::TaskInfo_DebugCommand::command_type, 1, "DebugCommandType", 1),
    Field("TaskInfo.ApplyPatch.patch_status", &pb::TaskInfo_ApplyPatch::has_patch_status,
          &pb::TaskInfo_ApplyPatch::patch_status, 1, "PatchStatus", 0),
    Field("TaskInfo.InitializeApprovedList.init_status", &pb::TaskInfo_InitializeApprovedList::has_init_status,
          &pb::TaskInfo_InitializeApprovedList::init_status, 4, "ApprovedListInitStatus", 0),
    Field("TaskInfo.task_status", &pb::TaskInfo::has_task_status, &pb::TaskInfo::task_status, 2, "TaskStatus", 0),
    Field("TaskInfo.task_type", &pb::TaskInfo::has_task_type, &pb::TaskInfo::task_type, 3, "TaskType", 0),
    Field("TaskInfo.task_result", &pb::TaskInfo::has_task_result, &pb::TaskInfo::task_result, 4, "TaskResult", 0),

    Field("ClientLogData.Log.BlockedInfo.action_type", &BlockedInfo::has_action_type, &BlockedInfo::action_type, 11,
          "ActionType", 1),
    Field("ClientLogData.Log.BlockedInfo.block_kind", &BlockedInfo::has_block_kind, &BlockedInfo::block_kind, 13,
          "BlockKind", 1),
    Field("ClientLogData.Log.severity", &pb::ClientLogData_Log::has_severity, &pb::ClientLogData_Log::severity, 3,
          "LogSeverity", 1),
    Field("ClientLogData.Log.log_category", &pb::ClientLogData_Log::has_log_category,
          &pb::ClientLogData_Log::log_category, 5, "LogCategory", 1000),
    Field("ClientLogData.ActionResult.action_type", &pb::ClientLogData_ActionResult::has_action_type,
          &pb::ClientLogData_ActionResult::action_type, 3, "ActionType", 1),

    Field("SetTask.DebugCommand.command_type", &pb::SetTask_DebugCommand::has_command_type,
          &pb::SetTask_DebugCommand::command_type, 1, "DebugCommandType", 1),
    Field("SetTask.ScanOptions.scan_kind", &ScanOptions::has_scan_kind, &ScanOptions::scan_kind, 1, "ScanOptionKind", 0),
    Field("SetTask.ScanOptions.first_action", &ScanOptions::has_first_action, &ScanOptions::first_action, 9,
          "ScanActionOption", -1),
    Field("SetTask.ScanOptions.second_action", &ScanOptions::has_second_action, &ScanOptions::second_action, 10,
          "ScanActionOption", -1),
    Field("SetTask.task_type", &pb::SetTask::has_task_type, &pb::SetTask::task_type, 1, "TaskType", 0),

    Field("TrustedHash.ValueType.hash_type", &pb::TrustedHash_ValueType::has_hash_type,
          &pb::TrustedHash_ValueType::hash_type, 2, "HashType", -1),
    Field("TrustedHash.ValueType.kind", &pb::TrustedHash_ValueType::has_kind, &pb::TrustedHash_ValueType::kind, 4,
          "HashKind", 0),
    Field("NewPassword.hash_type", &pb::NewPassword::has_hash_type, &pb::NewPassword::hash_type, 2, "HashType", -1),

    Field("SetClientStatus.status_type", &pb::SetClientStatus::has_status_type, &pb::SetClientStatus::status_type, 1,
          "ClientStatusType", 1),
    Field("PreventionState.prevention_type", &pb::PreventionState::has_prevention_type,
          &pb::PreventionState::prevention_type, 2, "PreventionType", 1),

    Field("ClientStatus.usb_malware_protection_state", &pb::ClientStatus::has_usb_malware_protection_state,
          &pb::ClientStatus::usb_malware_protection_state, 13, "FeatureState", 1),
    Field("ClientStatus.network_virus_protection_state", &pb::ClientStatus::has_network_virus_protection_state,
          &pb::ClientStatus::network_virus_protection_state, 15, "FeatureState", 1),
    Field("ClientStatus.memory_randomization_state", &pb::ClientStatus::has_memory_randomization_state,
          &pb::ClientStatus::memory_randomization_state, 17, "FeatureState", 1),
    Field("ClientStatus.dll_injection_protection_state", &pb::ClientStatus::has_dll_injection_protection_state,
          &pb::ClientStatus::dll_injection_protection_state, 19, "FeatureState", 1),
    Field("ClientStatus.api_hooking_protection_state", &pb::ClientStatus::has_api_hooking_protection_state,
          &pb::ClientStatus::api_hooking_protection_state, 21, "FeatureState", 1),
    Field("ClientStatus.application_lockdown_state", &pb::ClientStatus::has_application_lockdown_state,
          &pb::ClientStatus::application_lockdown_state, 23, "FeatureState", 1),
    Field("ClientStatus.dll_driver_lockdown_state", &pb::ClientStatus::has_dll_driver_lockdown_state,
          &pb::ClientStatus::dll_driver_lockdown_state, 25, "FeatureState", 1),
    Field("ClientStatus.script_lockdown_state", &pb::ClientStatus::has_script_lockdown_state,
          &pb::ClientStatus::script_lockdown_state, 27, "FeatureState", 1),
    Field("ClientStatus.integrity_monitoring_state", &pb::ClientStatus::has_integrity_monitoring_state,
          &pb::ClientStatus::integrity_monitoring_state, 29, "FeatureState", 1),
    Field("ClientStatus.write_protection_state", &pb::ClientStatus::has_write_protection_state,
          &pb::ClientStatus::write_protection_state, 31, "FeatureState", 1),
    Field("ClientStatus.storage_device_blocking_state", &pb::ClientStatus::has_storage_device_blocking_state,
          &pb::ClientStatus::storage_device_blocking_state, 38, "FeatureState", 1),
    Field("ClientStatus.hash_type", &pb::ClientStatus::has_hash_type, &pb::ClientStatus::hash_type, 40, "HashType", -1),
    Field("ClientStatus.fileless_attack_protection_state", &pb::ClientStatus::has_fileless_attack_protection_state,
          &pb::ClientStatus::fileless_attack_protection_state, 41, "FeatureState", 1),

    Field("ConfigurationState.configuration_type", &pb::ConfigurationState::has_configuration_type,
          &pb::ConfigurationState::configuration_type, 2, "ConfigurationType", 1),
    Field("EventAction.Action.action_type", &pb::EventAction_Action::has_action_type,
          &pb::EventAction_Action::action_type, 3, "ActionType", 1),
};

// The record of field number holding value as a varint of its 64-bit form.
std::string Record(int number, long long value)
{
    return Wire(std::to_string(number) + ":" + std::to_string(value));
}

// The known sample of the field's type without the field itself: every other required field.
std::string Others(const EnumFieldRow& field)
{
    return WithoutField(RowOf(*field.prototype).known, field.number);
}

// The sample of a type with required fields holds all of them (see message_types_test).
bool IsRequired(const EnumFieldRow& field)
{
    const std::unique_ptr<MessageLite> fresh(field.prototype->New());
    return !fresh->IsInitialized() && Others(field) != RowOf(*field.prototype).known;
}

TEST(EnumerationFields, ReadTheirDefaultWhenNewOrCleared)
{
    for (const EnumFieldRow& field : kFields)
    {
        SCOPED_TRACE(field.name);
        const FieldRead absent{false, field.default_value};
        const std::unique_ptr<MessageLite> fresh(field.prototype->New());
        EXPECT_EQ(field.read(*fresh), absent);
        for (const int value : field.type->accepted)
        {
            const auto message = Parsed(*field.prototype, Others(field) + Record(field.number, value));
            EXPECT_EQ(field.read(*message), (FieldRead{true, value}));
            EXPECT_TRUE(message->IsInitialized());
            message->Clear();
            EXPECT_EQ(field.read(*message), absent);
        }
    }
}

// A refused number sets nothing and is kept, as read, among the unknown fields; a required
// field is then still missing, and a value set before stays.
TEST(EnumerationFields, RefusedNumberIsKeptAsUnknownField)
{
    for (const EnumFieldRow& field : kFields)
    {
        SCOPED_TRACE(field.name);
        const std::string others = Others(field);
        const bool required = IsRequired(field);
        const int accepted = field.type->accepted.back();
        for (const long long value : Rejected(*field.type))
        {
            SCOPED_TRACE(value);
            ASSERT_FALSE(Accepts(*field.type, value));
            const std::string refused = Record(field.number, value);
            const auto message = Parsed(*field.prototype, others + refused);
            EXPECT_EQ(field.read(*message), (FieldRead{false, field.default_value}));
            EXPECT_EQ(HexOf(*message), ToHex(others + refused));
            EXPECT_EQ(message->IsInitialized(), !required);

            const auto kept = Parsed(*field.prototype, Record(field.number, accepted) + refused);
            EXPECT_EQ(field.read(*kept), (FieldRead{true, accepted}));
            EXPECT_EQ(HexOf(*kept), ToHex(Record(field.number, accepted) + refused));
        }
    }
}

} // namespace
} // namespace rxprotobuf_test
