// Trusted hashes and passwords, operating-system and randomization records, client settings
// and status, agent status, event actions and the small requests: their bytes, parses and
// merges.
#include "cases.h"
#include "message_table.h"

#include "PBManagementConsole.pb.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace rxprotobuf_test {
namespace {

namespace pb = Korvalenti::Brindlex::PBDefinition;

const std::string kTenByteMinusOne = "FF FF FF FF FF FF FF FF FF 01"_hex;

using ValueType = pb::TrustedHash_ValueType;

void FillValueType(ValueType& m)
{
    *m.mutable_note() = "n";
    *m.mutable_label() = "l";
    m.set_flag(true);
    m.set_kind(pb::HASH_KIND_1);
    *m.mutable_path() = "p";
    m.set_hash_type(pb::HASH_TYPE_0);
    *m.mutable_hash_value() = "h";
}

TEST(TrustedHashesAndPasswordChange, Bytes)
{
    using TrustedHash = pb::TrustedHash;
    const auto value_type_defaults = [](const ValueType& m) {
        EXPECT_EQ(m.hash_type(), -1);
        EXPECT_EQ(m.kind(), 0);
        EXPECT_FALSE(m.flag());
        EXPECT_FALSE(m.has_hash_type() || m.has_kind());
    };
    ExpectBytes({
        Case<pb::NewPassword>("new password", [](auto&) {}, "", true,
            [](const auto& m) { EXPECT_EQ(m.hash_type(), -1); }),
        Case<pb::NewPassword>("hash bytes kept", [](auto& m) {
            *m.mutable_hash() = std::string("\x00\xFF\x80", 3);
            m.set_hash_type(pb::HASH_TYPE_MINUS_1);
            *m.mutable_task_guid() = "g";
        }, "0A 01 67 10"_hex + kTenByteMinusOne + "1A 03 00 FF 80"_hex, true),
        Case<ValueType>("new entry", [](auto&) {}, "", false, value_type_defaults),
        Case<ValueType>("hash type -1 set explicitly", [](auto& m) {
            m.set_hash_type(pb::HASH_TYPE_MINUS_1);
            *m.mutable_hash_value() = "h";
        }, "0A 01 68 10"_hex + kTenByteMinusOne, true),
        Case<ValueType>("all seven", FillValueType, "0A 01 68 10 00 1A 01 70 20 01 28 01 32 01 6C 3A 01 6E"_hex, true),
        Case<ValueType>("cleared", [](auto& m) {
            FillValueType(m);
            m.Clear();
        }, "", false, value_type_defaults),
        Case<TrustedHash>("empty list", [](auto&) {}, "", true),
        Case<TrustedHash>("entry without hash value", [](auto& m) {
            m.add_value_type()->set_hash_type(pb::HASH_TYPE_0);
        }, "12 02 10 00"_hex, false),
    });
}

TEST(TrustedHashesAndPasswordChange, ParsesAndMerges)
{
    const MessageLite* password = &pb::NewPassword::default_instance();
    const MessageLite* trusted = &pb::TrustedHash::default_instance();
    ExpectParses({
        {"hash type 1 refused", password, "10 01 0A 01 67 1A 01 68"_hex, "0A 01 67 1A 01 68 10 01"_hex, true},
        // Kept as read: ten bytes, not the five of a 32-bit varint.
        {"hash type -2 refused", password, "10 FE FF FF FF FF FF FF FF FF 01 0A 00"_hex,
         "0A 00 10 FE FF FF FF FF FF FF FF FF 01"_hex, true},
        {"hash type -2 in five bytes", password, "10 FE FF FF FF 0F 0A 00"_hex, "0A 00 10 FE FF FF FF 0F"_hex, true},
        {"entries in order", trusted, "12 03 0A 01 61 12 03 0A 01 62 12 03 0A 01 63"_hex,
         "12 03 0A 01 61 12 03 0A 01 62 12 03 0A 01 63"_hex, false},
        {"hash type length-delimited", password, "12 00"_hex, "12 00"_hex, true},
        {"list as a varint", trusted, "10 01 0A 00"_hex, "0A 00 10 01"_hex, true},
    });
    ExpectMerges({
        {"entries appended, task replaced", trusted, "0A 01 61 12 02 10 00"_hex, "0A 01 62 12 03 0A 01 68"_hex,
         "0A 01 62 12 02 10 00 12 03 0A 01 68"_hex},
    });
}

TEST(OperatingSystemAndRandomizationRecords, Bytes)
{
    using OS = pb::OSVersionInfo;
    using Group = pb::RandomizationGroup;
    ExpectBytes({
        Case<OS>("new version record", [](auto&) {}, "", true),
        Case<Group>("new group", [](auto&) {}, "", true),
        Case<OS>("field 11 largest, field 12 -1", [](auto& m) {
            m.set_osvi_value_12(-1);
            m.set_osvi_value_11(UINT32_MAX);
        }, "58 FF FF FF FF 0F 60"_hex + kTenByteMinusOne, true, [](const OS& m) {
            ExpectOfType<uint32_t>(m.osvi_value_11(), UINT32_MAX);
            ExpectOfType<int32_t>(m.osvi_value_12(), -1);
        }),
        Case<OS>("text between fields 8 and 10", [](auto& m) {
            m.set_osvi_value_10(10);
            *m.mutable_osvi_csd_version() = "s";
            m.set_osvi_value_8(8);
        }, "40 08 4A 01 73 50 0A"_hex, true),
        Case<OS>("empty text", [](auto& m) { m.mutable_osvi_csd_version(); }, "4A 00"_hex, true),
        Case<OS>("every field", [](auto& m) {
            m.set_osvi_value_12(12);
            m.set_osvi_value_11(11);
            m.set_osvi_value_10(10);
            *m.mutable_osvi_csd_version() = "9";
            m.set_osvi_value_8(8);
            m.set_osvi_value_7(7);
            m.set_osvi_value_6(6);
            m.set_osvi_value_5(5);
            m.set_osvi_value_4(4);
            m.set_osvi_value_3(3);
            m.set_osvi_value_2(2);
            m.set_osvi_value_1(1);
        }, R"(1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8 9:"9" 10:10 11:11 12:12)"_wire, true),
        Case<Group>("all four, value 3 -5", [](auto& m) {
            m.set_group_value_4(4);
            m.set_group_value_3(-5);
            m.set_group_value_2(2);
            *m.mutable_task_guid() = "g";
        }, "0A 01 67 10 02 18 FB FF FF FF FF FF FF FF FF 01 20 04"_hex, true),
    });
}

TEST(OperatingSystemAndRandomizationRecords, ParsesAndMerges)
{
    const MessageLite* os = &pb::OSVersionInfo::default_instance();
    const MessageLite* group = &pb::RandomizationGroup::default_instance();
    ExpectParses({
        {"field 13 after field 12", os, "68 01 60 0C"_hex, "60 0C 68 01"_hex, true},
        {"field 2 twice", group, "10 01 10 02"_hex, "10 02"_hex, true},
        {"text as a varint", os, "48 01 08 01"_hex, "08 01 48 01"_hex, true},
        {"task as a varint", group, "08 01 10 01"_hex, "10 01 08 01"_hex, true},
    });
    ExpectMerges({
        {"present fields only", os, "08 01 10 02 4A 01 61"_hex, "10 05 18 06"_hex, "08 01 10 05 18 06 4A 01 61"_hex},
    });
}

using SetClientStatus = pb::SetClientStatus;

void AddPreventionState(SetClientStatus& m, bool with_flag = true)
{
    pb::PreventionState* state = m.add_prevention_state();
    *state->mutable_task_guid() = "a";
    state->set_prevention_type(pb::PREVENTION_TYPE_3);
    if (with_flag)
        state->set_state_flag(true);
}

TEST(ClientSettingsCommand, Bytes)
{
    ExpectBytes({
        Case<SetClientStatus>("new settings command", [](auto&) {}, "", false,
            [](const SetClientStatus& m) { EXPECT_EQ(m.status_type(), 1); }),
        Case<SetClientStatus>("status 2 and one prevention state", [](auto& m) {
            AddPreventionState(m);
            m.set_status_type(pb::CLIENT_STATUS_TYPE_2);
        }, "08 02 1A 07 0A 01 61 10 03 18 01"_hex, true),
        Case<SetClientStatus>("status alone", [](auto& m) { m.set_status_type(pb::CLIENT_STATUS_TYPE_1); },
            "08 01"_hex, true),
        Case<SetClientStatus>("prevention state without flag", [](auto& m) {
            m.set_status_type(pb::CLIENT_STATUS_TYPE_1);
            AddPreventionState(m, false);
        }, "08 01 1A 05 0A 01 61 10 03"_hex, false),
        Case<SetClientStatus>("approved-list initialisation without task", [](auto& m) {
            m.set_status_type(pb::CLIENT_STATUS_TYPE_1);
            m.mutable_initialize_approved_list()->set_flag(false);
        }, "08 01 12 02 10 00"_hex, false),
        Case<SetClientStatus>("empty group and password", [](auto& m) {
            m.mutable_new_password();
            m.mutable_randomization_group();
            m.set_status_type(pb::CLIENT_STATUS_TYPE_5);
        }, "08 05 22 00 32 00"_hex, true),
        Case<SetClientStatus>("all six fields", [](auto& m) {
            m.mutable_new_password();
            m.mutable_trusted_hash();
            m.mutable_randomization_group();
            AddPreventionState(m);
            AddPreventionState(m);
            *m.mutable_initialize_approved_list()->mutable_task_guid() = "t";
            m.set_status_type(pb::CLIENT_STATUS_TYPE_1);
        }, "08 01 12 03 0A 01 74 1A 07 0A 01 61 10 03 18 01 1A 07 0A 01 61 10 03 18 01 22 00 2A 00 32 00"_hex, true),
        Case<SetClientStatus>("trusted-hash entry without hash value", [](auto& m) {
            m.set_status_type(pb::CLIENT_STATUS_TYPE_1);
            m.mutable_trusted_hash()->add_value_type()->set_hash_type(pb::HASH_TYPE_0);
        }, "08 01 2A 04 12 02 10 00"_hex, false),
        Case<pb::InitializeApprovedList>("flag false", [](auto& m) {
            m.set_flag(false);
            *m.mutable_task_guid() = "t";
        }, "0A 01 74 10 00"_hex, true),
    });
}

TEST(ClientSettingsCommand, ParsesAndMerges)
{
    const MessageLite* command = &SetClientStatus::default_instance();
    ExpectParses({
        {"prevention type 0 refused in a list element", command, "08 01 1A 07 0A 01 61 10 00 18 01"_hex,
         "08 01 1A 07 0A 01 61 18 01 10 00"_hex, false},
        {"elements in order", command, "1A 03 0A 01 61 08 01 1A 03 0A 01 62"_hex,
         "08 01 1A 03 0A 01 61 1A 03 0A 01 62"_hex, false},
    });
    ExpectMerges({
        {"elements appended, payloads merged, status copied", command, "08 01 1A 03 0A 01 61 22 02 10 01"_hex,
         "08 03 1A 03 0A 01 62 22 02 18 02 32 00"_hex,
         "08 03 1A 03 0A 01 61 1A 03 0A 01 62 22 04 10 01 18 02 32 00"_hex},
    });
}

using ClientStatus = pb::ClientStatus;

// Every field but the list: each text holds its field number, each number is its field
// number or a state of its own.
void FillClientStatus(ClientStatus& m)
{
    *m.mutable_fileless_attack_protection_lastupdate() = "42";
    m.set_fileless_attack_protection_state(pb::FEATURE_STATE_3);
    m.set_hash_type(pb::HASH_TYPE_0);
    *m.mutable_storage_device_blocking_lastupdate() = "39";
    m.set_storage_device_blocking_state(pb::FEATURE_STATE_2);
    m.set_status_value_37(37);
    *m.mutable_randomization_group_lastupdate() = "36";
    m.mutable_randomization_group()->set_group_value_2(35);
    *m.mutable_debug_mode_lastupdate() = "34";
    m.set_debug_mode_enabled(true);
    *m.mutable_write_protection_lastupdate() = "32";
    m.set_write_protection_state(pb::FEATURE_STATE_3);
    *m.mutable_integrity_monitoring_lastupdate() = "30";
    m.set_integrity_monitoring_state(pb::FEATURE_STATE_2);
    *m.mutable_script_lockdown_lastupdate() = "28";
    m.set_script_lockdown_state(pb::FEATURE_STATE_3);
    *m.mutable_dll_driver_lockdown_lastupdate() = "26";
    m.set_dll_driver_lockdown_state(pb::FEATURE_STATE_2);
    *m.mutable_application_lockdown_lastupdate() = "24";
    m.set_application_lockdown_state(pb::FEATURE_STATE_3);
    *m.mutable_api_hooking_protection_lastupdate() = "22";
    m.set_api_hooking_protection_state(pb::FEATURE_STATE_2);
    *m.mutable_dll_injection_protection_lastupdate() = "20";
    m.set_dll_injection_protection_state(pb::FEATURE_STATE_3);
    *m.mutable_memory_randomization_lastupdate() = "18";
    m.set_memory_randomization_state(pb::FEATURE_STATE_2);
    *m.mutable_network_virus_protection_lastupdate() = "16";
    m.set_network_virus_protection_state(pb::FEATURE_STATE_3);
    *m.mutable_usb_malware_protection_lastupdate() = "14";
    m.set_usb_malware_protection_state(pb::FEATURE_STATE_2);
    *m.mutable_approvedlist_lastupdate() = "10";
    m.set_approvedlist_status(9);
    *m.mutable_last_upgrade_time() = "8";
    *m.mutable_program_version() = "7";
    *m.mutable_sid() = "6";
    *m.mutable_mac_address() = "5";
    *m.mutable_ip_address() = "4";
    m.mutable_os_version_info()->set_osvi_value_3(3);
    *m.mutable_computer_name() = "2";
}

const std::string kClientStatusBytes = Wire(
    R"(2:"2" 3:{3:3} 4:"4" 5:"5" 6:"6" 7:"7" 8:"8" 9:9 10:"10" 13:2 14:"14" 15:3 16:"16" 17:2 18:"18" )"
    R"(19:3 20:"20" 21:2 22:"22" 23:3 24:"24" 25:2 26:"26" 27:3 28:"28" 29:2 30:"30" 31:3 32:"32" )"
    R"(33:1 34:"34" 35:{2:35} 36:"36" 37:37 38:2 39:"39" 40:0 41:3 42:"42")");

void ExpectNewClientStatus(const ClientStatus& m)
{
    for (const pb::FeatureState state :
         {m.usb_malware_protection_state(), m.network_virus_protection_state(), m.memory_randomization_state(),
          m.dll_injection_protection_state(), m.api_hooking_protection_state(), m.application_lockdown_state(),
          m.dll_driver_lockdown_state(), m.script_lockdown_state(), m.integrity_monitoring_state(),
          m.write_protection_state(), m.storage_device_blocking_state(), m.fileless_attack_protection_state()})
        EXPECT_EQ(state, pb::FEATURE_STATE_1);
    EXPECT_EQ(m.hash_type(), -1);
    EXPECT_FALSE(m.debug_mode_enabled());
    EXPECT_EQ(m.approvedlist_status(), 0);
    EXPECT_EQ(m.status_value_37(), 0);
    EXPECT_EQ(m.task_info_size(), 0);
    EXPECT_FALSE(m.has_os_version_info() || m.has_randomization_group() || m.has_hash_type());
}

TEST(ClientStatusReport, Bytes)
{
    const std::string task = "0A 01 67 10 00 18 00 20 00"_hex;
    const auto add_task = [](ClientStatus& m, const char* guid) {
        pb::TaskInfo* info = m.add_task_info();
        *info->mutable_task_guid() = guid;
        info->set_task_status(pb::TASK_STATUS_0);
        info->set_task_type(pb::TASK_TYPE_0);
        info->set_task_result(pb::TASK_RESULT_0);
    };
    ExpectBytes({
        Case<ClientStatus>("new status report", [](auto&) {}, "", true, ExpectNewClientStatus),
        Case<ClientStatus>("every field", FillClientStatus, kClientStatusBytes, true),
        Case<ClientStatus>("every field, cleared", [&](auto& m) {
            FillClientStatus(m);
            add_task(m, "g");
            m.Clear();
        }, "", true, ExpectNewClientStatus),
        Case<ClientStatus>("single values", [](auto& m) {
            m.set_fileless_attack_protection_state(pb::FEATURE_STATE_1);
            m.set_storage_device_blocking_state(pb::FEATURE_STATE_2);
            m.set_status_value_37(1);
            m.set_debug_mode_enabled(true);
            m.set_usb_malware_protection_state(pb::FEATURE_STATE_3);
            m.set_approvedlist_status(7);
        }, "48 07 68 03 88 02 01 A8 02 01 B0 02 02 C8 02 01"_hex, true),
        Case<ClientStatus>("hash type -1", [](auto& m) { m.set_hash_type(pb::HASH_TYPE_MINUS_1); },
            "C0 02"_hex + kTenByteMinusOne, true),
        Case<ClientStatus>("empty update texts", [](auto& m) {
            m.mutable_fileless_attack_protection_lastupdate();
            m.mutable_network_virus_protection_lastupdate();
        }, "82 01 00 D2 02 00"_hex, true),
        Case<ClientStatus>("empty records", [](auto& m) {
            m.mutable_randomization_group();
            m.mutable_os_version_info();
        }, "1A 00 9A 02 00"_hex, true),
        Case<ClientStatus>("two tasks before field 2", [&](auto& m) {
            *m.mutable_computer_name() = "c";
            add_task(m, "g");
            add_task(m, "h");
        }, LengthDelimited(1, task) + LengthDelimited(1, "0A 01 68"_hex + task.substr(3)) + "12 01 63"_hex, true),
        Case<ClientStatus>("task without required fields", [](auto& m) { m.add_task_info(); }, "0A 00"_hex, false),
    });
}

TEST(ClientStatusReport, ParsesAndMerges)
{
    const MessageLite* status = &ClientStatus::default_instance();
    ExpectParses({
        {"state 4 after field 42", status, "68 04 D2 02 00"_hex, "D2 02 00 68 04"_hex, true},
        {"hash type 1 refused", status, "C0 02 01"_hex, "C0 02 01"_hex, true},
        {"tasks appended wherever they stand", status, "0A 03 0A 01 61 12 01 63 0A 03 0A 01 62"_hex,
         "0A 03 0A 01 61 0A 03 0A 01 62 12 01 63"_hex, false},
        {"state length-delimited", status, "6A 00 12 00"_hex, "12 00 6A 00"_hex, true},
        {"text as a varint", status, "10 01 22 00"_hex, "22 00 10 01"_hex, true},
    });
    ExpectMerges({
        {"tasks appended, records merged, values copied", status,
         "0A 03 0A 01 61 1A 02 08 01 68 02 9A 02 02 10 01"_hex,
         "0A 03 0A 01 62 1A 02 10 02 68 03 9A 02 02 18 03 C0 02 00"_hex,
         "0A 03 0A 01 61 0A 03 0A 01 62 1A 04 08 01 10 02 68 03 9A 02 04 10 01 18 03 C0 02 00"_hex},
    });
}

TEST(AgentStatusAndConfiguration, Bytes)
{
    using Agent = pb::AgentStatus;
    using Configuration = pb::ConfigurationState;
    ExpectBytes({
        Case<Agent>("new agent", [](auto&) {}, "", false),
        Case<Agent>("guid alone", [](auto& m) { *m.mutable_agent_guid() = "a"; }, "0A 01 61"_hex, true),
        Case<Agent>("empty policy", [](auto& m) {
            m.mutable_nat_policy();
            m.set_agent_value_5(300);
            *m.mutable_agent_guid() = "a";
        }, "0A 01 61 28 AC 02 32 00"_hex, false),
        Case<Agent>("policy flag false", [](auto& m) {
            m.mutable_nat_policy()->set_flag(false);
            *m.mutable_agent_guid() = "a";
        }, "0A 01 61 32 02 08 00"_hex, true),
        Case<Agent>("every field", [](auto& m) {
            m.mutable_nat_policy()->set_policy(-1);
            m.mutable_nat_policy()->set_flag(true);
            m.set_agent_value_5(5);
            *m.mutable_online_mode_lastupdate() = "u";
            m.set_online_mode_enabled(true);
            m.set_status(-1);
            *m.mutable_agent_guid() = "a";
        }, "0A 01 61 10"_hex + kTenByteMinusOne + "18 01 22 01 75 28 05 32 0D 08 01 10"_hex + kTenByteMinusOne, true,
            [](const Agent& m) {
                ExpectOfType<int32_t>(m.status(), -1);
                ExpectOfType<int32_t>(m.nat_policy().policy(), -1);
            }),
        Case<Configuration>("new configuration state", [](auto&) {}, "", false,
            [](const Configuration& m) { EXPECT_EQ(m.configuration_type(), 1); }),
        Case<Configuration>("all three", [](auto& m) {
            m.set_state_flag(true);
            m.set_configuration_type(pb::CONFIGURATION_TYPE_1);
            *m.mutable_task_guid() = "t";
        }, "0A 01 74 10 01 18 01"_hex, true),
        Case<pb::SetAgentStatus>("no entries", [](auto&) {}, "", true),
        Case<pb::SetAgentStatus>("entry without flag", [](auto& m) {
            pb::ConfigurationState* state = m.add_configuration_state();
            *state->mutable_task_guid() = "t";
            state->set_configuration_type(pb::CONFIGURATION_TYPE_1);
        }, "0A 05 0A 01 74 10 01"_hex, false),
    });
}

TEST(AgentStatusAndConfiguration, ParsesAndMerges)
{
    const MessageLite* agent = &pb::AgentStatus::default_instance();
    const MessageLite* list = &pb::SetAgentStatus::default_instance();
    ExpectParses({
        {"online flag read as 2", agent, "18 02 0A 00"_hex, "0A 00 18 01"_hex, true},
        {"policy as a varint", agent, "30 01 0A 00"_hex, "0A 00 30 01"_hex, true},
        {"flag length-delimited", &pb::ConfigurationState::default_instance(), "1A 00 0A 00 10 01"_hex,
         "0A 00 10 01 1A 00"_hex, false},
        {"entries in order", list, "0A 03 0A 01 61 0A 03 0A 01 62"_hex, "0A 03 0A 01 61 0A 03 0A 01 62"_hex, false},
    });
    ExpectMerges({
        {"policy fields joined, values replaced", agent, "0A 01 61 10 01 32 02 08 01"_hex,
         "0A 01 62 32 02 10 07"_hex, "0A 01 62 10 01 32 04 08 01 10 07"_hex},
        {"entries appended", list, "0A 03 0A 01 61"_hex, "0A 03 0A 01 62"_hex, "0A 03 0A 01 61 0A 03 0A 01 62"_hex},
    });
}

using Action = pb::EventAction_Action;

void FillAction(Action& m)
{
    *m.mutable_file_path() = "f";
    m.set_action_type(pb::ACTION_TYPE_2);
    *m.mutable_log_guid() = "l";
    *m.mutable_task_guid() = "t";
}

const std::string kActionBytes = "0A 01 74 12 01 6C 18 02 22 01 66"_hex;

TEST(EventActionsAndSmallRequests, Bytes)
{
    const auto defaults = [](const Action& m) {
        EXPECT_EQ(m.action_type(), 1);
        EXPECT_EQ(m.file_size(), 0);
        EXPECT_TRUE(m.task_guid().empty() && m.file_path().empty());
    };
    ExpectBytes({
        Case<Action>("new action", [](auto&) {}, "", false, defaults),
        Case<Action>("fields 1 to 4", FillAction, kActionBytes, true),
        Case<Action>("all six, size -1", [](auto& m) {
            *m.mutable_file_hash() = "h";
            m.set_file_size(-1);
            FillAction(m);
        }, kActionBytes + "28"_hex + kTenByteMinusOne + "32 01 68"_hex, true,
            [](const Action& m) { ExpectOfType<int64_t>(m.file_size(), -1); }),
        Case<Action>("size 2^32", [](auto& m) { m.set_file_size(1LL << 32); }, "28 80 80 80 80 10"_hex, false),
        Case<Action>("cleared", [](auto& m) {
            FillAction(m);
            m.set_file_size(5);
            m.Clear();
        }, "", false, defaults),
        Case<pb::EventAction>("no entries", [](auto&) {}, "", true),
        Case<pb::EventAction>("entry without file path", [](auto& m) {
            FillAction(*m.add_action());
            m.mutable_action(0)->clear_file_path();
        }, LengthDelimited(1, WithoutField(kActionBytes, 4)), false),
        Case<pb::CheckFileHash>("hash absent", [](auto&) {}, "", false),
        Case<pb::CheckFileHash>("hash empty", [](auto& m) { m.mutable_file_hash(); }, "0A 00"_hex, true),
        Case<pb::RequestUpdate>("task absent", [](auto&) {}, "", false),
        Case<pb::RequestUpdate>("task empty", [](auto& m) { m.mutable_task_guid(); }, "0A 00"_hex, true),
        Case<pb::NotificationBundle>("two notifications", [](auto& m) {
            m.add_notification();
            *m.add_notification() = std::string("\x00\xFF", 2);
        }, "0A 00 0A 02 00 FF"_hex, true,
            [](const auto& m) { EXPECT_EQ(m.notification_size(), 2); }),
        Case<pb::CollectDebugStatus>("no task", [](auto&) {}, "", true),
        Case<pb::CollectDebugStatus>("empty task", [](auto& m) { m.mutable_task_info(); }, "0A 00"_hex, false),
    });
}

TEST(EventActionsAndSmallRequests, ParsesAndMerges)
{
    const MessageLite* actions = &pb::EventAction::default_instance();
    ExpectParses({
        {"entries in order", actions, LengthDelimited(1, kActionBytes) + "0A 03 0A 01 62"_hex,
         LengthDelimited(1, kActionBytes) + "0A 03 0A 01 62"_hex, false},
        {"size length-delimited", &Action::default_instance(), "2A 00"_hex + kActionBytes, kActionBytes + "2A 00"_hex,
         true},
        {"notification as a varint", &pb::NotificationBundle::default_instance(), "08 01"_hex, "08 01"_hex, true},
    });
    ExpectMerges({
        {"entries appended", actions, "0A 03 0A 01 61"_hex, "0A 03 0A 01 62"_hex, "0A 03 0A 01 61 0A 03 0A 01 62"_hex},
    });
}

} // namespace
} // namespace rxprotobuf_test
