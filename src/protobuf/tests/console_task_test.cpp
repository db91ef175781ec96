// Task information, client log data and task commands: their bytes, parses and merges,
// the client-log record of the firewall fallback path among them.
#include "cases.h"
#include "message_table.h"

#include "PBManagementConsole.pb.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace rxprotobuf_test {
namespace {

namespace es = Korvalenti::Brindlex::EventString;
namespace pb = Korvalenti::Brindlex::PBDefinition;

const std::string kTenByteMinusOne = "FF FF FF FF FF FF FF FF FF 01"_hex;

void FillTaskInfo(pb::TaskInfo& m)
{
    m.set_task_result(pb::TASK_RESULT_0);
    m.set_task_type(pb::TASK_TYPE_0);
    m.set_task_status(pb::TASK_STATUS_0);
    *m.mutable_task_guid() = "g";
}

const std::string kTaskInfoBytes = "0A 01 67 10 00 18 00 20 00"_hex;

TEST(TaskInformation, Bytes)
{
    using TaskInfo = pb::TaskInfo;
    ExpectBytes({
        Case<TaskInfo>("new task", [](auto&) {}, "", false, [](const TaskInfo& m) {
            EXPECT_EQ(m.task_status(), 0);
            EXPECT_EQ(m.task_type(), 0);
            EXPECT_EQ(m.task_result(), 0);
            EXPECT_FALSE(m.has_task_status() || m.has_task_type() || m.has_task_result());
        }),
        Case<TaskInfo>("defaults are written", FillTaskInfo, kTaskInfoBytes, true),
        Case<TaskInfo>("result 100, type 18", [](auto& m) {
            FillTaskInfo(m);
            m.set_task_result(pb::TASK_RESULT_100);
            m.set_task_type(pb::TASK_TYPE_18);
        }, "0A 01 67 10 00 18 12 20 64"_hex, true),
        Case<TaskInfo>("empty client-status detail", [](auto& m) {
            m.mutable_set_client_status();
            FillTaskInfo(m);
        }, kTaskInfoBytes + "2A 00"_hex, true),
        Case<TaskInfo>("six details in number order", [](auto& m) {
            m.mutable_initialize_approvedlist();
            m.mutable_set_approvedlist();
            m.mutable_set_configuration();
            m.mutable_apply_patch();
            m.mutable_debug_command();
            m.mutable_set_client_status();
            FillTaskInfo(m);
        }, kTaskInfoBytes + "2A 00 32 00 3A 00 42 00 4A 00 52 00"_hex, true),
        Case<pb::TaskInfo_DebugCommand>("new debug command", [](auto&) {}, "", true,
            [](const auto& m) { EXPECT_EQ(m.command_type(), 1); }),
        Case<pb::TaskInfo_DebugCommand>("debug command 5", [](auto& m) { m.set_command_type(pb::DEBUG_COMMAND_TYPE_5); },
            "08 05"_hex, true),
        Case<pb::TaskInfo_SetClientStatus>("prevention type 11", [](auto& m) {
            m.set_prevention_type(pb::PREVENTION_TYPE_11);
        }, "08 0B"_hex, true),
        Case<pb::TaskInfo_ApplyPatch>("patch status 0", [](auto& m) { m.set_patch_status(pb::PATCH_STATUS_0); },
            "08 00"_hex, true),
        Case<pb::TaskInfo_SetConfiguration>("configuration lists and flag", [](auto& m) {
            m.set_config_flag(true);
            *m.add_config_list_2() = "c";
            *m.add_config_list_1() = "a";
            *m.add_config_list_1() = "b";
        }, "0A 01 61 0A 01 62 12 01 63 18 01"_hex, true),
        Case<pb::TaskInfo_SetApprovedList>("largest list value", [](auto& m) { m.set_list_value(UINT64_MAX); },
            "08"_hex + kTenByteMinusOne, true, [](const auto& m) { ExpectOfType<uint64_t>(m.list_value(), UINT64_MAX); }),
        Case<pb::TaskInfo_InitializeApprovedList>("three values and a status", [](auto& m) {
            m.set_init_status(pb::APPROVED_LIST_INIT_STATUS_2);
            m.set_init_value_3(1ULL << 63);
            m.set_init_value_2(2);
            m.set_init_value_1(1);
        }, "08 01 10 02 18 80 80 80 80 80 80 80 80 80 01 20 02"_hex, true,
            [](const auto& m) { ExpectOfType<uint64_t>(m.init_value_3(), uint64_t{1} << 63); }),
    });
}

TEST(TaskInformation, ParsesAndMerges)
{
    const MessageLite* task = &pb::TaskInfo::default_instance();
    ExpectParses({
        {"result 99 refused", task, "20 63"_hex + WithoutField(kTaskInfoBytes, 4),
         WithoutField(kTaskInfoBytes, 4) + "20 63"_hex, false},
        {"init status 3 refused", &pb::TaskInfo_InitializeApprovedList::default_instance(), "20 03 08 01"_hex,
         "08 01 20 03"_hex, true},
        {"configuration entries in order", &pb::TaskInfo_SetConfiguration::default_instance(),
         "12 01 63 0A 01 61 12 01 64 0A 01 62"_hex, "0A 01 61 0A 01 62 12 01 63 12 01 64"_hex, true},
        {"status length-delimited", task, "12 00"_hex + kTaskInfoBytes, kTaskInfoBytes + "12 00"_hex, true},
    });
    ExpectMerges({
        {"patch joins a debug command", task, "32 02 08 02"_hex, "3A 02 08 03"_hex, "32 02 08 02 3A 02 08 03"_hex},
        {"details merged field by field", task, "42 05 0A 01 61 18 01"_hex, "42 05 0A 01 62 18 00"_hex,
         "42 08 0A 01 61 0A 01 62 18 00"_hex},
    });
}

// The record that the firewall fallback path builds, with a fixed GUID and time.
void FillFallbackRecord(pb::ClientLogData& m)
{
    pb::ClientLogData_Log* log = m.add_log();
    *log->mutable_log_guid() = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    log->set_severity(pb::LOG_SEVERITY_2);
    log->set_event_id(1023);
    log->set_log_category(pb::LOG_CATEGORY_1000);
    *log->mutable_logged_time() = "2024-02-29 23:59:58";
}

using Log = pb::ClientLogData_Log;
using BlockedInfo = pb::ClientLogData_Log_BlockedInfo;
using ActionResult = pb::ClientLogData_ActionResult;

void FillLog(Log& m)
{
    *m.mutable_logged_time() = "t";
    m.set_log_category(pb::LOG_CATEGORY_1000);
    m.set_event_id(0);
    m.set_severity(pb::LOG_SEVERITY_1);
    *m.mutable_log_guid() = "g";
}

const std::string kLogBytes = "0A 01 67 18 01 20 00 28 E8 07 3A 01 74"_hex;

void FillBlockedInfo(BlockedInfo& m)
{
    m.set_block_kind(pb::BLOCK_KIND_2);
    *m.mutable_action_executed_time() = "c";
    m.set_action_type(pb::ACTION_TYPE_9);
    m.mutable_rca()->set_available(false);
    for (std::string* text : {m.mutable_file_signature(), m.mutable_file_copyright(), m.mutable_file_description(),
                              m.mutable_file_hash(), m.mutable_file_version(), m.mutable_file_modified_time(),
                              m.mutable_file_created_time(), m.mutable_file_location()})
        *text = "x";
    m.set_file_size(-1);
}

// The blocked file's fields before and after its root-cause record.
const std::string kBlockedHead = "0A 01 78 12 01 78 1A 01 78 20"_hex + kTenByteMinusOne
    + "2A 01 78 32 01 78 3A 01 78 42 01 78 4A 01 78"_hex;
const std::string kBlockedTail = "58 09 62 01 63 68 02"_hex;
const std::string kBlockedInfoBytes = kBlockedHead + "52 02 08 00"_hex + kBlockedTail;

void FillActionResult(ActionResult& m)
{
    m.set_action_value(-1);
    *m.mutable_action_executed_time() = "e";
    m.set_action_type(pb::ACTION_TYPE_1);
    *m.mutable_log_guid() = "l";
    FillTaskInfo(*m.mutable_task_info());
}

TEST(ClientLogData, Bytes)
{
    using ClientLogData = pb::ClientLogData;
    const std::string fallback = "0A 43 0A 24"_hex + "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0" + "18 02 20 FF 07 28 E8 07 3A 13"_hex
        + "2024-02-29 23:59:58";
    EXPECT_EQ(fallback.size(), 69u);
    const std::string action_result = "0A 09"_hex + kTaskInfoBytes + "12 01 6C 18 01 22 01 65 28"_hex + kTenByteMinusOne;
    ExpectBytes({
        Case<ClientLogData>("the fallback record", FillFallbackRecord, fallback, true),
        Case<ClientLogData>("new client log", [](auto&) {}, "", true),
        Case<Log>("new log entry", [](auto&) {}, "", false, [](const Log& m) {
            EXPECT_EQ(m.severity(), 1);
            EXPECT_EQ(m.event_id(), 0);
            EXPECT_EQ(m.log_category(), 1000);
        }),
        Case<ClientLogData>("entry without logged time", [](auto& m) {
            FillLog(*m.add_log());
            m.mutable_log(0)->clear_logged_time();
        }, LengthDelimited(1, WithoutField(kLogBytes, 7)), false),
        Case<Log>("category 5000, severity 5", [](auto& m) {
            FillLog(m);
            m.set_log_category(pb::LOG_CATEGORY_5000);
            m.set_severity(pb::LOG_SEVERITY_5);
        }, "0A 01 67 18 05 20 00 28 88 27 3A 01 74"_hex, true),
        Case<Log>("event id -1", [](auto& m) {
            FillLog(m);
            m.set_event_id(-1);
        }, "0A 01 67 18 01 20"_hex + kTenByteMinusOne + "28 E8 07 3A 01 74"_hex, true,
            [](const Log& m) { ExpectOfType<int32_t>(m.event_id(), -1); }),
        Case<Log>("empty event parameters", [](auto& m) {
            m.mutable_event_parameters();
            FillLog(m);
        }, "0A 01 67 18 01 20 00 28 E8 07 32 00 3A 01 74"_hex, true),
        Case<Log>("event parameters with an incomplete path", [](auto& m) {
            m.mutable_event_parameters()->mutable_path_only();
            FillLog(m);
        }, "0A 01 67 18 01 20 00 28 E8 07 32 02 0A 00 3A 01 74"_hex, false),
        Case<Log>("event parameters with a complete path", [](auto& m) {
            m.mutable_event_parameters()->mutable_path_only()->mutable_path();
            FillLog(m);
        }, "0A 01 67 18 01 20 00 28 E8 07 32 04 0A 02 0A 00 3A 01 74"_hex, true),
        Case<BlockedInfo>("blocked file without flags", FillBlockedInfo, kBlockedInfoBytes, true,
            [](const BlockedInfo& m) { ExpectOfType<int64_t>(m.file_size(), -1); }),
        Case<BlockedInfo>("all fourteen fields", [](auto& m) {
            m.set_flags(1);
            FillBlockedInfo(m);
        }, kBlockedInfoBytes + "75 01 00 00 00"_hex, true),
        Case<BlockedInfo>("largest flags", [](auto& m) { m.set_flags(0xFFFFFFFFu); }, "75 FF FF FF FF"_hex, false),
        Case<BlockedInfo>("without root-cause record", [](auto& m) {
            FillBlockedInfo(m);
            m.clear_rca();
        }, WithoutField(kBlockedInfoBytes, 10), false),
        Case<BlockedInfo>("root-cause record without availability", [](auto& m) {
            FillBlockedInfo(m);
            m.mutable_rca()->clear_available();
            *m.mutable_rca()->mutable_report() = "r";
        }, kBlockedHead + "52 03 12 01 72"_hex + kBlockedTail, false),
        Case<Log>("entry carrying an incomplete blocked file", [](auto& m) {
            FillLog(m);
            FillBlockedInfo(*m.mutable_blocked_info());
            m.mutable_blocked_info()->mutable_rca()->clear_available();
        }, kLogBytes + LengthDelimited(8, kBlockedHead + "52 00"_hex + kBlockedTail), false),
        Case<ActionResult>("all five action-result fields", FillActionResult, action_result, true,
            [](const ActionResult& m) { ExpectOfType<int64_t>(m.action_value(), -1); }),
        Case<ClientLogData>("action result whose task lacks its result", [](auto& m) {
            FillActionResult(*m.add_action_result());
            m.mutable_action_result(0)->mutable_task_info()->clear_task_result();
        }, LengthDelimited(2, "0A 07"_hex + WithoutField(kTaskInfoBytes, 4) + action_result.substr(11)), false),
        Case<ClientLogData>("log entries before action results", [](auto& m) {
            FillActionResult(*m.add_action_result());
            FillLog(*m.add_log());
            FillLog(*m.add_log());
            *m.mutable_log(1)->mutable_log_guid() = "h";
        }, LengthDelimited(1, kLogBytes) + LengthDelimited(1, "0A 01 68"_hex + kLogBytes.substr(3))
               + LengthDelimited(2, action_result), true),
    });
}

TEST(ClientLogData, ParsesAndMerges)
{
    const MessageLite* log = &Log::default_instance();
    const std::string without_category = WithoutField(kLogBytes, 5);
    ExpectParses({
        {"category 1250 refused", log, "28 E2 09"_hex + without_category, without_category + "28 E2 09"_hex, false},
        {"category 5500 refused", log, "28 FC 2A"_hex + without_category, without_category + "28 FC 2A"_hex, false},
        {"flags as a varint", &BlockedInfo::default_instance(), "70 01 0A 00"_hex, "0A 00 70 01"_hex, false},
    });
    ExpectMerges({
        {"lists appended", &pb::ClientLogData::default_instance(), "0A 03 0A 01 61 12 00"_hex,
         "12 02 12 00 0A 03 0A 01 62"_hex, "0A 03 0A 01 61 0A 03 0A 01 62 12 00 12 02 12 00"_hex},
    });
}

using SetTask = pb::SetTask;
using ScanOptions = pb::SetTask_ScanOptions;

void FillSetTask(SetTask& m)
{
    *m.mutable_task_guid() = "g";
    m.set_task_type(pb::TASK_TYPE_3);
}

void FillScanOptions(ScanOptions& m)
{
    m.set_scan_flag_2(true);
    m.set_second_action(pb::SCAN_ACTION_OPTION_3);
    m.set_first_action(pb::SCAN_ACTION_OPTION_MINUS_1);
    m.set_scan_value_2(-1);
    m.set_scan_value_1(7);
    m.set_scan_flag_1(false);
    m.set_scan_kind(pb::SCAN_OPTION_KIND_2);
}

const std::string kScanOptionsRequired = "08 02 30 00 38 07 40"_hex + kTenByteMinusOne + "48"_hex + kTenByteMinusOne
    + "50 03 58 01"_hex;

TEST(TaskCommand, Bytes)
{
    using PatchInfo = pb::SetTask_PatchInfo;
    const auto defaults = [](const ScanOptions& m) {
        EXPECT_EQ(m.first_action(), -1);
        EXPECT_EQ(m.second_action(), -1);
        EXPECT_FALSE(m.has_first_action() || m.has_second_action());
    };
    ExpectBytes({
        Case<SetTask>("new task command", [](auto&) {}, "", false),
        Case<SetTask>("type 3, guid g", FillSetTask, "08 03 12 01 67"_hex, true),
        Case<SetTask>("empty patch information", [](auto& m) {
            FillSetTask(m);
            m.mutable_patch_info();
        }, "08 03 12 01 67 22 00"_hex, false),
        Case<SetTask>("empty blocks without required fields", [](auto& m) {
            m.mutable_fileless_attack_rule();
            m.mutable_approved_list_command();
            m.mutable_debug_command();
            FillSetTask(m);
        }, "08 03 12 01 67 1A 00 2A 00 3A 00"_hex, true),
        Case<SetTask>("all seven fields", [](auto& m) {
            *m.mutable_fileless_attack_rule()->add_rule_list() = "r";
            FillScanOptions(*m.mutable_scan_options());
            m.mutable_approved_list_command()->set_flag(true);
            m.mutable_patch_info()->mutable_path();
            m.mutable_patch_info()->set_patch_number(1);
            m.mutable_debug_command()->set_command_type(pb::DEBUG_COMMAND_TYPE_2);
            FillSetTask(m);
        }, "08 03 12 01 67 1A 02 08 02 22 04 0A 00 10 01 2A 02 08 01"_hex + LengthDelimited(6, kScanOptionsRequired)
               + "3A 03 22 01 72"_hex, true),
        Case<pb::SetTask_DebugCommand>("new debug command", [](auto&) {}, "", true,
            [](const auto& m) { EXPECT_EQ(m.command_type(), 1); }),
        Case<pb::SetTask_DebugCommand>("debug command 5", [](auto& m) { m.set_command_type(pb::DEBUG_COMMAND_TYPE_5); },
            "08 05"_hex, true),
        Case<pb::SetTask_ApprovedListCommand>("flag false", [](auto& m) { m.set_flag(false); }, "08 00"_hex, true),
        Case<ScanOptions>("new scan options", [](auto&) {}, "", false, defaults),
        Case<ScanOptions>("scan options cleared", [](auto& m) {
            FillScanOptions(m);
            m.Clear();
        }, "", false, defaults),
        Case<ScanOptions>("first action -1", [](auto& m) { m.set_first_action(pb::SCAN_ACTION_OPTION_MINUS_1); },
            "48"_hex + kTenByteMinusOne, false),
        Case<ScanOptions>("lists between fields 1 and 6", [](auto& m) {
            m.set_scan_flag_3(false);
            m.mutable_qe_address();
            *m.add_scan_list_4() = "d";
            *m.add_scan_list_3() = "c";
            m.add_scan_list_2();
            *m.add_scan_list_1() = "a";
            *m.add_scan_list_1() = "b";
            FillScanOptions(m);
        }, "08 02 12 01 61 12 01 62 1A 00 22 01 63 2A 01 64"_hex + kScanOptionsRequired.substr(2) + "62 00 68 00"_hex,
            true),
        Case<PatchInfo>("largest patch value, number -1", [](auto& m) {
            m.set_patch_value_2(1);
            m.set_patch_value_1(UINT64_MAX);
            m.set_patch_number(-1);
            *m.mutable_path() = "p";
            *m.mutable_file_name() = "f";
        }, "0A 01 70 10"_hex + kTenByteMinusOne + "18"_hex + kTenByteMinusOne + "20 01 2A 01 66"_hex, true,
            [](const PatchInfo& m) {
                ExpectOfType<uint64_t>(m.patch_value_1(), UINT64_MAX);
                ExpectOfType<int32_t>(m.patch_number(), -1);
            }),
        Case<SetTask>("patch information without a number", [](auto& m) {
            FillSetTask(m);
            *m.mutable_patch_info()->mutable_path() = "p";
            *m.mutable_patch_info()->mutable_file_name() = "f";
        }, "08 03 12 01 67 22 06 0A 01 70 2A 01 66"_hex, false),
    });
}

TEST(TaskCommand, ParsesAndMerges)
{
    const MessageLite* options = &ScanOptions::default_instance();
    ExpectParses({
        {"list entries in order", options, "12 01 61 "_hex + kScanOptionsRequired + "12 00 12 01 62"_hex,
         "08 02 12 01 61 12 00 12 01 62"_hex + kScanOptionsRequired.substr(2), true},
        {"rule of the event-string schema", &SetTask::default_instance(), "3A 04 18 02 22 00 08 03 12 00"_hex,
         "08 03 12 00 3A 04 18 01 22 00"_hex, true},
    });
    ExpectMerges({
        {"scan options join patch information", &SetTask::default_instance(), "22 04 0A 00 10 01"_hex,
         "32 02 08 01"_hex, "22 04 0A 00 10 01 32 02 08 01"_hex},
        {"scan options lists appended, fields copied", options, "08 01 12 01 61 30 01"_hex,
         "12 01 62 08 02 62 00"_hex, "08 02 12 01 61 12 01 62 30 01 62 00"_hex},
    });
}

} // namespace
} // namespace rxprotobuf_test
