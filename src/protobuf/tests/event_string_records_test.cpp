// Event-log settings, paths and registry scopes, rules and trusted items, accesses and
// intrusions: their bytes, parses and merges.
#include "cases.h"

#include "PBEventString.pb.h"

#include <gtest/gtest.h>

namespace rxprotobuf_test {
namespace {

namespace es = Korvalenti::Brindlex::EventString;

using EventLogSetting = es::Parameters_EventLogSetting;

// Every required part of an event-log setting, set from the last field to the first.
void FillEventLogSetting(EventLogSetting& m)
{
    m.set_event_log_flag_12(true);
    auto* integrity = m.mutable_integrity_monitor_log_setting();
    integrity->set_integrity_monitor_log_flag_9(true);
    integrity->set_integrity_monitor_log_flag_8(false);
    integrity->set_integrity_monitor_log_flag_7(true);
    integrity->set_integrity_monitor_log_flag_6(false);
    integrity->set_integrity_monitor_log_flag_5(true);
    integrity->set_integrity_monitor_log_flag_4(false);
    integrity->set_integrity_monitor_log_flag_3(true);
    integrity->set_integrity_monitor_log_flag_2(false);
    integrity->set_integrity_monitor_log_flag_1(true);
    m.set_event_log_flag_10(false);
    m.set_event_log_flag_9(true);
    m.set_event_log_flag_8(false);
    m.set_event_log_flag_7(true);
    auto* approved = m.mutable_approved_access_log_sub_setting();
    approved->set_approved_access_log_flag_6(false);
    approved->set_approved_access_log_flag_5(true);
    approved->set_approved_access_log_flag_4(false);
    approved->set_approved_access_log_flag_3(true);
    approved->set_approved_access_log_flag_2(false);
    approved->set_approved_access_log_flag_1(true);
    m.set_event_log_flag_5(false);
    m.set_event_log_flag_4(true);
    auto* system = m.mutable_system_log_sub_setting();
    system->set_system_log_flag_2(false);
    system->set_system_log_flag_1(true);
    m.set_event_log_flag_2(false);
    m.set_event_log_flag_1(true);
}

std::string EventLogSettingBytes(std::string_view system = "1:1 2:0")
{
    return Wire(std::string("1:1 2:0 3:{").append(system).append("} 4:1 5:0 "
        "6:{1:1 2:0 3:1 4:0 5:1 6:0} 7:1 8:0 9:1 10:0 11:{1:1 2:0 3:1 4:0 5:1 6:0 7:1 8:0 9:1} 12:1"));
}

TEST(EventLogSettingParameters, Bytes)
{
    const std::string complete = EventLogSettingBytes();
    EXPECT_EQ(complete.size(), 58u);
    ExpectBytes({
        Case<EventLogSetting>("empty", [](auto&) {}, "", false),
        Case<EventLogSetting>("required parts only", FillEventLogSetting, complete, true),
        Case<EventLogSetting>("flag 14 false", [](auto& m) {
            FillEventLogSetting(m);
            m.set_event_log_flag_14(false);
        }, complete + "70 00"_hex, true),
        Case<EventLogSetting>("empty log-level sub-setting", [](auto& m) {
            FillEventLogSetting(m);
            m.mutable_log_level_setting();
        }, complete + "6A 00"_hex, true),
        Case<EventLogSetting>("both optional fields", [](auto& m) {
            m.set_event_log_flag_14(false);
            FillEventLogSetting(m);
            m.mutable_log_level_setting()->set_log_level_flag_2(true);
        }, complete + "6A 02 10 01 70 00"_hex, true),
        Case<EventLogSetting>("system-log sub-setting lacks a flag", [](auto& m) {
            FillEventLogSetting(m);
            m.mutable_system_log_sub_setting()->clear_system_log_flag_2();
        }, EventLogSettingBytes("1:1"), false),
    });
}

TEST(EventLogSettingParameters, ParsesAndMerges)
{
    const MessageLite* setting = &EventLogSetting::default_instance();
    ExpectParses({
        {"a flag read as 2 is true", setting, "20 02"_hex, "20 01"_hex, false},
        {"sub-setting as a varint", setting, "18 01 08 00"_hex, "08 00 18 01"_hex, false},
    });
    ExpectMerges({
        {"true over false", setting, "20 00"_hex, "20 01"_hex, "20 01"_hex},
        {"absent keeps", setting, "20 00"_hex, "28 01"_hex, "20 00 28 01"_hex},
        {"sub-settings flag by flag", setting, "1A 04 08 01 10 01"_hex, "1A 02 10 00"_hex,
         "1A 04 08 01 10 00"_hex},
    });
}

TEST(PathAndRegistryScopeParameters, Bytes)
{
    using PathScope = es::Parameters_PathScope;
    using RegkeyRegvalue = es::Parameters_RegkeyRegvalue;
    ExpectBytes({
        Case<PathScope>("new path scope", [](auto&) {}, "", false,
            [](const PathScope& m) { EXPECT_FALSE(m.has_scope()); EXPECT_EQ(m.scope(), 0); }),
        Case<es::Parameters_PathOnly>("path alone", [](auto& m) { *m.mutable_path() = "abcd"; },
            "0A 04"_hex + "abcd", true),
        Case<PathScope>("all three in number order", [](auto& m) {
            *m.mutable_process() = "q";
            m.set_scope(1);
            *m.mutable_path() = "p";
        }, "0A 01 70 10 01 1A 01 71"_hex, true),
        Case<PathScope>("scope -1", [](auto& m) {
            m.mutable_path();
            m.set_scope(-1);
        }, "0A 00 10 FF FF FF FF FF FF FF FF FF 01"_hex, true,
            [](const PathScope& m) { ExpectOfType<int32_t>(m.scope(), -1); }),
        Case<es::Parameters_RegkeyScope>("registry scope -1", [](auto& m) {
            m.mutable_regkey();
            m.set_scope(-1);
        }, "0A 00 10 FF FF FF FF FF FF FF FF FF 01"_hex, true),
        Case<RegkeyRegvalue>("key and value", [](auto& m) {
            *m.mutable_regvalue() = "v";
            *m.mutable_regkey() = "k";
        }, "0A 01 6B 12 01 76"_hex, true),
        Case<RegkeyRegvalue>("key alone", [](auto& m) { *m.mutable_regkey() = "k"; }, "0A 01 6B"_hex, false),
    });
}

TEST(PathAndRegistryScopeParameters, Parses)
{
    const MessageLite* path_only = &es::Parameters_PathOnly::default_instance();
    const MessageLite* path_scope = &es::Parameters_PathScope::default_instance();
    ExpectParses({
        {"extra field 5", path_only, "2A 01 78 0A 01 70 12 01 71"_hex, "0A 01 70 12 01 71 2A 01 78"_hex, true},
        {"path twice", &es::Parameters_RegkeyScope::default_instance(), "0A 01 61 10 00 0A 01 62"_hex,
         "0A 01 62 10 00"_hex, true},
        {"path as a varint", path_only, "08 01"_hex, "08 01"_hex, false},
        {"scope length-delimited", path_scope, "12 00 0A 00"_hex, "0A 00 12 00"_hex, false},
    });
}

TEST(RuleAndApprovedListParameters, Bytes)
{
    using TrustedHash = es::Parameters_TrustedHash;
    using Certificate = es::Parameters_TrustedCertificateRule;
    using ListError = es::Parameters_InitApprovedListError;
    using Legacy = es::Parameters_LegacyEvent;
    using CustomAction = es::Parameters_CustomAction;
    const auto fill_hash = [](TrustedHash& m) {
        *m.mutable_note() = "n";
        *m.mutable_path() = "p";
        m.set_flag(true);
        m.set_kind(es::TRUSTED_HASH_KIND_1);
        m.set_hash_type(es::TRUSTED_HASH_TYPE_MINUS_1);
        *m.mutable_hash_value() = "h";
        *m.mutable_label() = "l";
    };
    const auto reads_defaults = [](const TrustedHash& m) {
        EXPECT_EQ(m.hash_type(), -1);
        EXPECT_EQ(m.kind(), -1);
        EXPECT_FALSE(m.flag());
        EXPECT_FALSE(m.has_hash_type() || m.has_kind() || m.has_flag());
    };
    const auto fill_certificate = [](Certificate& m) {
        *m.mutable_label() = "l";
        *m.mutable_hash() = "h";
        *m.mutable_subject() = "s";
        *m.mutable_issuer() = "i";
    };
    const auto fill_action = [](CustomAction& m) {
        *m.mutable_file_location() = "f";
        m.set_action(2);
        m.set_action_result(3);
    };
    ExpectBytes({
        Case<TrustedHash>("new trusted hash", [](auto&) {}, "", false, reads_defaults),
        Case<TrustedHash>("all seven", fill_hash,
            "0A 01 6C 12 01 68 18 FF FF FF FF FF FF FF FF FF 01 20 01 28 01 32 01 70 3A 01 6E"_hex, true),
        Case<TrustedHash>("all seven, cleared", [&](auto& m) {
            fill_hash(m);
            m.Clear();
        }, "", false, reads_defaults),
        Case<Certificate>("certificate without flag", fill_certificate, "0A 01 6C 12 01 68 22 01 73 2A 01 69"_hex, false),
        Case<Certificate>("certificate with flag false", [&](auto& m) {
            fill_certificate(m);
            m.set_flag(false);
        }, "0A 01 6C 12 01 68 18 00 22 01 73 2A 01 69"_hex, true),
        Case<ListError>("empty list error", [](auto&) {}, "", true),
        Case<ListError>("largest error code and a path", [](auto& m) {
            *m.mutable_failed_path() = "p";
            m.set_error_code(0xFFFFFFFFu);
        }, "08 FF FF FF FF 0F 12 01 70"_hex, true),
        Case<Legacy>("legacy text empty", [](auto& m) { m.mutable_data_str(); }, "0A 00"_hex, true),
        Case<Legacy>("legacy text absent", [](auto&) {}, "", false),
        Case<CustomAction>("custom action without value", fill_action, "0A 01 66 10 02 18 03"_hex, true),
        Case<CustomAction>("custom action value 300", [&](auto& m) {
            m.set_action_value(300);
            fill_action(m);
        }, "0A 01 66 10 02 18 03 20 AC 02"_hex, true),
        Case<es::Parameters_ExceptionPathRule>("exception path type -1", [](auto& m) {
            m.mutable_exception_path();
            m.set_exception_path_type(-1);
        }, "0A 00 10 FF FF FF FF FF FF FF FF FF 01"_hex, true,
            [](const auto& m) { ExpectOfType<int32_t>(m.exception_path_type(), -1); }),
        Case<es::Parameters_ScriptRule>("script rule", [](auto& m) {
            *m.mutable_interpreter() = "i";
            *m.mutable_file_extension() = "e";
        }, "0A 01 65 12 01 69"_hex, true),
    });
}

TEST(RuleAndApprovedListParameters, Parses)
{
    const MessageLite* hash = &es::Parameters_TrustedHash::default_instance();
    ExpectParses({
        {"hash type 1 refused", hash, "18 01"_hex, "18 01"_hex, false},
        {"kind 1 taken", hash, "20 01"_hex, "20 01"_hex, false},
        // Kept as read: ten bytes, not the five of a 32-bit varint.
        {"hash type -2 refused", hash, "18 FE FF FF FF FF FF FF FF FF 01"_hex,
         "18 FE FF FF FF FF FF FF FF FF 01"_hex, false},
        {"flag read as 2", hash, "28 02"_hex, "28 01"_hex, false},
        {"hash type length-delimited", hash, "1A 00 0A 00"_hex, "0A 00 1A 00"_hex, false},
    });
}

TEST(AccessAndIntrusionParameters, Bytes)
{
    using Virus = es::Parameters_NetworkVirusInfo;
    using Detail = es::Parameters_DetailAccessInfo;
    using FileAccess = es::Parameters_FileFolderAccessInfo;
    using RegistryAccess = es::Parameters_RegistryAccessInfo;
    using Quarantine = es::Parameters_QuarantinedFileAction;
    const auto fill_virus = [](Virus& m) {
        *m.mutable_dst_ip() = "d";
        m.set_src_port(80);
        *m.mutable_src_ip() = "s";
        *m.mutable_protocol() = "p";
        *m.mutable_virus_name() = "v";
    };
    const auto no_access_info = [](const auto& m) {
        EXPECT_FALSE(m.has_access_info());
        EXPECT_EQ(m.access_info().ByteSizeLong(), 0u);
        EXPECT_FALSE(m.access_info().has_access_value_1());
    };
    ExpectBytes({
        Case<Virus>("new virus info", [](auto&) {}, "", false,
            [](const Virus& m) { EXPECT_EQ(m.src_port() + m.dst_port(), 0); }),
        Case<Virus>("without destination port", fill_virus, "0A 01 76 12 01 70 1A 01 73 20 50 2A 01 64"_hex, false),
        Case<Virus>("destination port 0", [&](auto& m) {
            fill_virus(m);
            m.set_dst_port(0);
        }, "0A 01 76 12 01 70 1A 01 73 20 50 2A 01 64 30 00"_hex, true),
        Case<Virus>("ports 443 and -1", [&](auto& m) {
            fill_virus(m);
            m.set_dst_port(443);
            m.set_src_port(-1);
        }, "0A 01 76 12 01 70 1A 01 73 20 FF FF FF FF FF FF FF FF FF 01 2A 01 64 30 BB 03"_hex, true,
            [](const Virus& m) { ExpectOfType<int32_t>(m.src_port(), -1); }),
        Case<es::Parameters_ApiHookingInfo>("empty thread user", [](auto& m) {
            *m.mutable_file_location() = "f";
            *m.mutable_threat_image_path() = "t";
            m.mutable_thread_user();
        }, "0A 01 66 12 01 74 1A 00"_hex, true),
        Case<Detail>("new detail", [](auto&) {}, "", true),
        Case<Detail>("all nine details", [](auto& m) {
            *m.mutable_commandline_option() = "c";
            *m.mutable_new_path() = "n";
            m.set_access_value_5(5);
            m.set_access_value_4(4);
            m.set_access_value_3(3);
            m.set_access_value_2(2);
            m.set_access_value_1(1);
            *m.mutable_access_user() = "u";
            *m.mutable_accessor_file_location() = "a";
        }, "0A 01 61 12 01 75 18 01 20 02 28 03 30 04 38 05 42 01 6E 4A 01 63"_hex, true),
        Case<FileAccess>("file access with empty details", [](auto& m) {
            *m.mutable_accessed_file_hash() = "h";
            m.mutable_access_info();
            *m.mutable_accessed_location() = "l";
        }, "0A 01 6C 12 00 1A 01 68"_hex, true),
        Case<FileAccess>("file access without details", [](auto& m) { *m.mutable_accessed_location() = "l"; },
            "0A 01 6C"_hex, false),
        Case<FileAccess>("file access cleared", [](auto& m) {
            m.mutable_access_info()->set_access_value_1(1);
            m.Clear();
        }, "", false, no_access_info),
        Case<RegistryAccess>("registry access", [](auto& m) {
            m.mutable_access_info();
            m.set_registry_access_value(0xFFFFFFFFu);
            *m.mutable_accessed_registry_key() = "k";
        }, "0A 01 6B 18 FF FF FF FF 0F 22 00"_hex, true),
        Case<RegistryAccess>("registry access cleared", [](auto& m) {
            m.mutable_access_info();
            m.Clear();
        }, "", false, no_access_info),
        Case<Quarantine>("quarantine action 1, value 300", [](auto& m) {
            m.set_action(es::QUARANTINE_ACTION_TYPE_1);
            m.set_action_value(300);
            m.mutable_original_location();
        }, "0A 00 10 AC 02 18 01"_hex, true),
        Case<Quarantine>("quarantine value -1", [](auto& m) {
            m.set_action_value(-1);
            m.set_action(es::QUARANTINE_ACTION_TYPE_0);
            m.mutable_original_location();
        }, "0A 00 10 FF FF FF FF FF FF FF FF FF 01 18 00"_hex, true,
            [](const Quarantine& m) { ExpectOfType<int64_t>(m.action_value(), -1); }),
        Case<es::Parameters>("registry access without details in field 12", [](auto& m) {
            *m.mutable_registry_access_info()->mutable_accessed_registry_key() = "k";
        }, "62 03 0A 01 6B"_hex, false),
        Case<es::Parameters>("file access with empty details in field 11", [](auto& m) {
            auto* access = m.mutable_file_folder_access_info();
            *access->mutable_accessed_location() = "l";
            access->mutable_access_info();
        }, "5A 05 0A 01 6C 12 00"_hex, true),
    });
}

TEST(AccessAndIntrusionParameters, Parses)
{
    const MessageLite* quarantine = &es::Parameters_QuarantinedFileAction::default_instance();
    const MessageLite* file_access = &es::Parameters_FileFolderAccessInfo::default_instance();
    ExpectParses({
        {"details twice merge", file_access, "0A 00 12 05 0A 01 61 18 01 12 02 18 02"_hex,
         "0A 00 12 05 0A 01 61 18 02"_hex, true},
        {"details as a varint", file_access, "10 01 0A 00"_hex, "0A 00 10 01"_hex, false},
        {"quarantine action 2 refused", quarantine, "18 02"_hex, "18 02"_hex, false},
        {"quarantine action -1 refused", quarantine, "18 FF FF FF FF FF FF FF FF FF 01"_hex,
         "18 FF FF FF FF FF FF FF FF FF 01"_hex, false},
        {"port length-delimited", &es::Parameters_NetworkVirusInfo::default_instance(), "22 00 0A 00"_hex,
         "0A 00 22 00"_hex, false},
    });
}

} // namespace
} // namespace rxprotobuf_test
