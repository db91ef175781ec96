// Fileless attacks, prescan and scan results, scan events and the envelope that carries
// them all: their bytes, parses and merges.
#include "cases.h"
#include "message_table.h"

#include "PBEventString.pb.h"

#include <gtest/gtest.h>

namespace rxprotobuf_test {
namespace {

namespace es = Korvalenti::Brindlex::EventString;

const std::string kTenByteMinusOne = "FF FF FF FF FF FF FF FF FF 01"_hex;

TEST(FilelessAttackParameters, Bytes)
{
    using Attack = es::Parameters_FilelessAttack;
    using Rule = es::Parameters_FilelessAttackRule;
    ExpectBytes({
        Case<Attack>("new attack", [](auto&) {}, "", true,
            [](const Attack& m) { EXPECT_EQ(m.attack_type(), 1); EXPECT_EQ(m.attack_value(), 0); }),
        Case<Attack>("type 2, cleared", [](auto& m) {
            m.set_attack_type(es::FILELESS_ATTACK_TYPE_2);
            *m.add_parent_process_list() = "a";
            m.Clear();
        }, "", true, [](const Attack& m) {
            EXPECT_EQ(m.attack_type(), 1);
            EXPECT_EQ(m.parent_process_list_size(), 0);
        }),
        Case<Attack>("type 1 is written", [](auto& m) { m.set_attack_type(es::FILELESS_ATTACK_TYPE_1); },
            "30 01"_hex, true),
        Case<Attack>("value -1", [](auto& m) { m.set_attack_value(-1); }, "28"_hex + kTenByteMinusOne, true),
        Case<Attack>("list of three", [](auto& m) {
            *m.add_parent_process_list() = "a";
            m.add_parent_process_list();
            *m.add_parent_process_list() = "b";
            *m.mutable_launched_process_location() = "l";
        }, "0A 01 6C 1A 01 61 1A 00 1A 01 62"_hex, true, [](const Attack& m) {
            ASSERT_EQ(m.parent_process_list_size(), 3);
            EXPECT_EQ(m.parent_process_list(0) + "|" + m.parent_process_list(1) + "|" + m.parent_process_list(2),
                      "a||b");
        }),
        Case<Rule>("all five fields", [](auto& m) {
            *m.mutable_rule_label() = "r";
            *m.add_rule_list() = "x";
            *m.add_rule_list() = "y";
            m.set_rule_flag(true);
            *m.mutable_arguments() = "a";
            *m.mutable_process_name() = "p";
        }, "0A 01 70 12 01 61 18 01 22 01 78 22 01 79 2A 01 72"_hex, true),
        Case<Rule>("flag false", [](auto& m) { m.set_rule_flag(false); }, "18 00"_hex, true),
    });
}

TEST(FilelessAttackParameters, ParsesAndMerges)
{
    const MessageLite* attack = &es::Parameters_FilelessAttack::default_instance();
    const MessageLite* rule = &es::Parameters_FilelessAttackRule::default_instance();
    ExpectParses({
        {"type 3 refused", attack, "30 03"_hex, "30 03"_hex, true},
        {"type 0 refused", attack, "30 00"_hex, "30 00"_hex, true},
        {"type -1 refused, kept as read", attack, "30"_hex + kTenByteMinusOne, "30"_hex + kTenByteMinusOne, true},
        {"list elements in order, last text wins", attack, "1A 01 61 0A 01 78 1A 01 62 0A 01 79"_hex,
         "0A 01 79 1A 01 61 1A 01 62"_hex, true},
        {"rule list in order", rule, "22 01 61 22 00 22 01 62"_hex, "22 01 61 22 00 22 01 62"_hex, true},
        {"rule flag read as 2", rule, "18 02"_hex, "18 01"_hex, true},
        {"rule flag length-delimited", rule, "1A 00 0A 00"_hex, "0A 00 1A 00"_hex, true},
        {"rule list as a varint", rule, "20 01 0A 00"_hex, "0A 00 20 01"_hex, true},
    });
    ExpectMerges({
        {"rules", rule, "0A 01 61 18 01 22 01 78"_hex, "12 01 62 18 00 22 01 79 0A 01 63"_hex,
         "0A 01 63 12 01 62 18 00 22 01 78 22 01 79"_hex},
    });
}

using Prescan = es::Parameters_PrescanResult;

void FillPrescan(Prescan& m)
{
    m.set_prescan_count_3(3);
    m.set_prescan_count_2(2);
    m.set_prescan_count_1(1);
    *m.mutable_log_path() = "l";
}

void AddFile(Prescan& m, bool first_list, const char* path, const char* hash)
{
    auto* file = first_list ? m.add_file_list_1() : m.add_file_list_2();
    if (path)
        *file->mutable_path() = path;
    if (hash)
        *file->mutable_hash() = hash;
}

TEST(PrescanResultParameters, Bytes)
{
    const std::string required = "0A 01 6C 10 01 18 02 20 03"_hex;
    ExpectBytes({
        Case<Prescan>("new prescan", [](auto&) {}, "", false, [](const Prescan& m) {
            EXPECT_EQ(m.file_list_1_size() + m.file_list_2_size(), 0);
            EXPECT_EQ(m.prescan_count_1() + m.prescan_count_5(), 0);
        }),
        Case<Prescan>("fields 1 to 4", FillPrescan, required, true),
        Case<Prescan>("fields 5 and 7 too", [](auto& m) {
            m.set_prescan_count_5(5);
            m.set_prescan_count_4(4);
            FillPrescan(m);
        }, required + "28 04 38 05"_hex, true),
        Case<Prescan>("field 7 between the lists", [](auto& m) {
            AddFile(m, false, "c", "d");
            AddFile(m, true, "a", "b");
            m.set_prescan_count_5(5);
            m.set_prescan_count_4(4);
            FillPrescan(m);
        }, required + "28 04 32 06 0A 01 61 12 01 62 38 05 42 06 0A 01 63 12 01 64"_hex, true),
        Case<Prescan>("element without hash in list 1", [](auto& m) {
            FillPrescan(m);
            AddFile(m, true, "a", nullptr);
        }, required + "32 03 0A 01 61"_hex, false),
        Case<Prescan>("element without hash in list 2", [](auto& m) {
            FillPrescan(m);
            AddFile(m, false, "a", nullptr);
        }, required + "42 03 0A 01 61"_hex, false),
        Case<es::Parameters>("envelope holding it", [](auto& m) {
            FillPrescan(*m.mutable_prescan_result());
            AddFile(*m.mutable_prescan_result(), false, "a", nullptr);
        }, "9A 01 0E"_hex + required + "42 03 0A 01 61"_hex, false),
        Case<Prescan>("count 2^40", [](auto& m) {
            FillPrescan(m);
            m.set_prescan_count_1(1LL << 40);
        }, "0A 01 6C 10 80 80 80 80 80 20 18 02 20 03"_hex, true),
        Case<Prescan>("count -1", [](auto& m) {
            FillPrescan(m);
            m.set_prescan_count_1(-1);
        }, "0A 01 6C 10"_hex + kTenByteMinusOne + "18 02 20 03"_hex, true,
            [](const Prescan& m) { ExpectOfType<int64_t>(m.prescan_count_1(), -1); }),
        Case<Prescan>("cleared", [](auto& m) {
            FillPrescan(m);
            AddFile(m, true, "a", "b");
            AddFile(m, false, "a", "b");
            m.Clear();
        }, "", false, [](const Prescan& m) { EXPECT_EQ(m.file_list_1_size() + m.file_list_2_size(), 0); }),
        Case<es::Parameters_PrescanResult_FileInfo>("file with hash alone", [](auto& m) { *m.mutable_hash() = "h"; },
            "12 01 68"_hex, false),
        Case<es::Parameters_PrescanResult_FileInfo>("file with empty texts", [](auto& m) {
            m.mutable_hash();
            m.mutable_path();
        }, "0A 00 12 00"_hex, true),
    });
}

TEST(PrescanResultParameters, ParsesAndMerges)
{
    const MessageLite* prescan = &Prescan::default_instance();
    const std::string required = "0A 01 6C 10 01 18 02 20 03"_hex;
    ExpectParses({
        {"elements in order, an empty one included", prescan,
         "32 03 0A 01 61 "_hex + required + "32 00 32 03 12 01 62"_hex,
         required + "32 03 0A 01 61 32 00 32 03 12 01 62"_hex, false},
        {"list as a varint", prescan, "30 01"_hex + required, required + "30 01"_hex, true},
        {"count length-delimited", prescan, "12 00 0A 00"_hex, "0A 00 12 00"_hex, false},
    });
    ExpectMerges({
        {"lists appended, numbers overwritten", prescan,
         "0A 01 6C 10 01 32 03 0A 01 61 42 03 0A 01 62"_hex,
         "10 07 38 09 32 03 0A 01 63 42 03 0A 01 64"_hex,
         "0A 01 6C 10 07 32 03 0A 01 61 32 03 0A 01 63 38 09 42 03 0A 01 62 42 03 0A 01 64"_hex},
    });
}

using Malware = es::Parameters_Malware;
using Versions = es::Parameters_ScanVersions;

// Every field of a malware finding, threat_name left out unless asked for.
void FillMalware(Malware& m, bool with_threat_name = true)
{
    m.set_threat_level(es::THREAT_LEVEL_2);
    if (with_threat_name)
        *m.mutable_threat_name() = "t";
    m.set_threat_type(es::THREAT_TYPE_7);
    for (std::string* text : {m.mutable_file_signature(), m.mutable_file_copyright(), m.mutable_file_description(),
                              m.mutable_file_hash(), m.mutable_file_version()})
        *text = "x";
    m.set_file_size(4);
    for (std::string* text : {m.mutable_file_modified_time(), m.mutable_file_created_time(), m.mutable_file_location()})
        *text = "x";
}

const std::string kMalwareBytes =
    R"(1:"x" 2:"x" 3:"x" 4:4 5:"x" 6:"x" 7:"x" 8:"x" 9:"x" 10:7 11:"t" 12:2)"_wire;

void FillVersions(Versions& m, int skipped = 0)
{
    std::string* fields[] = {m.mutable_zelqa(), m.mutable_scanner(), m.mutable_pux(), m.mutable_white_list_pattern(),
                             m.mutable_spyware_pattern(), m.mutable_virus_pattern(),
                             m.mutable_program_inspection_pattern(), m.mutable_wnv_pattern(), m.mutable_wnv_ini()};
    for (int number = 1; number <= 9; ++number)
        *fields[number - 1] = std::to_string(number);
    if (skipped == 1)
        m.clear_zelqa();
    if (skipped == 9)
        m.clear_wnv_ini();
}

const std::string kVersionsBytes = R"(1:"1" 2:"2" 3:"3" 4:"4" 5:"5" 6:"6" 7:"7" 8:"8" 9:"9")"_wire;

TEST(ScanResultParameters, Bytes)
{
    using Success = es::Parameters_ScanActionSuccess;
    using Failure = es::Parameters_ScanActionFailure;
    const auto fill_success = [](Success& m) {
        FillVersions(*m.mutable_versions());
        m.set_action(es::SCAN_ACTION_TYPE_4);
        m.set_action_flag(true);
        FillMalware(*m.mutable_malware());
    };
    const std::string success = LengthDelimited(1, kMalwareBytes) + "10 01 18 04"_hex + LengthDelimited(4, kVersionsBytes);
    ExpectBytes({
        Case<Malware>("new malware", [](auto&) {}, "", false, [](const Malware& m) {
            EXPECT_EQ(m.threat_type(), -1);
            EXPECT_EQ(m.threat_level(), 0);
        }),
        Case<Malware>("all twelve in number order", [](auto& m) { FillMalware(m); }, kMalwareBytes, true),
        Case<Malware>("threat type -1", [](auto& m) { m.set_threat_type(es::THREAT_TYPE_MINUS_1); },
            "50"_hex + kTenByteMinusOne, false),
        Case<Malware>("cleared", [](auto& m) {
            FillMalware(m);
            m.Clear();
        }, "", false, [](const Malware& m) { EXPECT_EQ(m.threat_type(), -1); }),
        Case<Versions>("all nine versions", [](auto& m) { FillVersions(m); }, kVersionsBytes, true),
        Case<Versions>("eight versions", [](auto& m) { FillVersions(m, 9); }, WithoutField(kVersionsBytes, 9), false),
        Case<Versions>("empty texts count", [](auto& m) {
            FillVersions(m);
            m.mutable_zelqa()->clear();
        }, "0A 00"_hex + kVersionsBytes.substr(3), true),
        Case<Success>("new success", [](auto&) {}, "", false,
            [](const Success& m) { EXPECT_EQ(m.action(), -1); }),
        Case<Success>("success without field 5", fill_success, success, true),
        Case<Success>("success with a negative value", [&](auto& m) {
            fill_success(m);
            m.set_action_value(-1);
        }, success + "28"_hex + kTenByteMinusOne, true),
        Case<Success>("success with an incomplete version set", [&](auto& m) {
            fill_success(m);
            m.mutable_versions()->clear_zelqa();
        }, LengthDelimited(1, kMalwareBytes) + "10 01 18 04"_hex + LengthDelimited(4, WithoutField(kVersionsBytes, 1)), false),
        Case<Failure>("new failure", [](auto&) {}, "", false, [](const Failure& m) {
            EXPECT_EQ(m.first_action(), -1);
            EXPECT_EQ(m.second_action(), -1);
        }),
        Case<Failure>("failure, malware without threat name", [](auto& m) {
            FillMalware(*m.mutable_malware(), false);
            m.set_first_action(es::SCAN_ACTION_TYPE_0);
            m.set_second_action(es::SCAN_ACTION_TYPE_MINUS_1);
            FillVersions(*m.mutable_versions());
        }, LengthDelimited(1, WithoutField(kMalwareBytes, 11)) + "10 00 18"_hex + kTenByteMinusOne
               + LengthDelimited(4, kVersionsBytes), false),
    });
}

TEST(ScanResultParameters, Parses)
{
    // Threat type 8 goes after every known field.
    ExpectParses({
        {"threat type 8 refused", &Malware::default_instance(), "50 08"_hex + WithoutField(kMalwareBytes, 10),
         WithoutField(kMalwareBytes, 10) + "50 08"_hex, false},
    });
}

using ScanStart = es::Parameters_ScanStart;
using ScanEnd = es::Parameters_ScanEnd;

void FillScanStart(ScanStart& m)
{
    m.set_scan_flag(true);
    FillVersions(*m.mutable_versions());
    m.set_scan_kind(es::SCAN_KIND_2);
}

void FillScanEnd(ScanEnd& m, bool with_count_4 = true)
{
    m.set_scan_flag(true);
    if (with_count_4)
        m.set_scan_count_4(9);
    m.set_scan_count_3(8);
    m.set_scan_count_2(7);
    m.set_scan_count_1(-1);
    *m.mutable_end_datetime() = "e";
    *m.mutable_start_datetime() = "s";
    FillVersions(*m.mutable_versions());
    m.set_scan_kind(es::SCAN_KIND_1);
    m.set_scan_result(-1);
}

const std::string kScanStartBytes = "08 02"_hex + LengthDelimited(2, kVersionsBytes) + "18 01"_hex;

TEST(ScanEventParameters, Bytes)
{
    using Event = es::Parameters_ScanEvent;
    using QeResult = es::Parameters_QeResult;
    const std::string end_required = "08"_hex + kTenByteMinusOne + "10 01"_hex + LengthDelimited(3, kVersionsBytes)
        + "22 01 73 2A 01 65 30"_hex + kTenByteMinusOne + "38 07 40 08 48 09 50 01"_hex;
    ExpectBytes({
        Case<Event>("empty event", [](auto&) {}, "", true),
        Case<Event>("task alone", [](auto& m) { *m.mutable_task_guid() = "g"; }, "0A 01 67"_hex, true),
        Case<Event>("end lacks field 9", [](auto& m) { FillScanEnd(*m.mutable_scan_end_info(), false); },
            LengthDelimited(4, WithoutField(end_required, 9)), false),
        Case<es::Parameters>("envelope of an end lacking field 9", [](auto& m) {
            FillScanEnd(*m.mutable_scan_event()->mutable_scan_end_info(), false);
        }, LengthDelimited(17, LengthDelimited(4, WithoutField(end_required, 9))), false),
        Case<ScanStart>("start without lists", FillScanStart, kScanStartBytes, true),
        Case<ScanStart>("start lists", [](auto& m) {
            *m.add_scan_list_4() = "d";
            *m.add_scan_list_3() = "c";
            *m.add_scan_list_2() = "b";
            m.add_scan_list_1();
            *m.add_scan_list_1() = "a";
            FillScanStart(m);
        }, kScanStartBytes + "22 00 22 01 61 2A 01 62 32 01 63 3A 01 64"_hex, true),
        Case<ScanEnd>("end in number order, lists last", [](auto& m) {
            *m.add_scan_list_4() = "d";
            *m.add_scan_list_3() = "c";
            m.add_scan_list_2();
            *m.add_scan_list_1() = "a";
            FillScanEnd(m);
        }, end_required + "5A 01 61 62 00 6A 01 63 72 01 64"_hex, true),
        Case<QeResult>("update result", [](auto& m) {
            FillVersions(*m.mutable_updated());
            FillVersions(*m.mutable_original());
            *m.mutable_qe_source() = "q";
            *m.mutable_error_string() = "e";
            m.set_error_code(-1);
        }, "08"_hex + kTenByteMinusOne + "12 01 65 1A 01 71"_hex + LengthDelimited(4, kVersionsBytes) + LengthDelimited(5, kVersionsBytes),
            true),
        Case<QeResult>("update result with incomplete versions", [](auto& m) {
            FillVersions(*m.mutable_updated(), 1);
            FillVersions(*m.mutable_original());
            m.mutable_qe_source();
            m.mutable_error_string();
            m.set_error_code(0);
        }, "08 00 12 00 1A 00"_hex + LengthDelimited(4, kVersionsBytes) + LengthDelimited(5, WithoutField(kVersionsBytes, 1)), false),
    });
}

TEST(ScanEventParameters, ParsesAndMerges)
{
    const MessageLite* start = &ScanStart::default_instance();
    const MessageLite* event = &es::Parameters_ScanEvent::default_instance();
    ExpectParses({
        {"start lists in order", start, "22 01 61 2A 00 22 01 62"_hex + kScanStartBytes,
         kScanStartBytes + "22 01 61 22 01 62 2A 00"_hex, true},
        {"scan kind 3 refused", start, "08 03 22 01 61"_hex + kScanStartBytes.substr(2),
         kScanStartBytes.substr(2) + "22 01 61 08 03"_hex, false},
    });
    ExpectMerges({
        {"start lists appended", start, "22 01 61 2A 01 62"_hex, "22 01 63 08 01"_hex,
         "08 01 22 01 61 22 01 63 2A 01 62"_hex},
        {"update result joins a start", event, "1A 00"_hex, "12 00"_hex, "12 00 1A 00"_hex},
    });
}

TEST(EventParameterEnvelope, Bytes)
{
    using Envelope = es::Parameters;
    ExpectBytes({
        Case<Envelope>("empty", [](auto&) {}, "", true),
        Case<Envelope>("empty path", [](auto& m) { m.mutable_path_only(); }, "0A 00"_hex, false),
        Case<Envelope>("empty fileless rule", [](auto& m) { m.mutable_fileless_attack_rule(); }, "AA 01 00"_hex, true),
        Case<Envelope>("path first", [](auto& m) {
            m.mutable_scan_event();
            m.mutable_path_only()->mutable_path();
        }, "0A 02 0A 00 8A 01 00"_hex, true),
        Case<Envelope>("all 21 fields, in number order", [](auto& m) {
            m.mutable_fileless_attack_rule();
            m.mutable_fileless_attack();
            m.mutable_prescan_result();
            m.mutable_init_approved_list_error();
            m.mutable_scan_event();
            m.mutable_trusted_hash();
            m.mutable_quarantined_file_action();
            m.mutable_legacy_event();
            m.mutable_custom_action();
            m.mutable_registry_access_info();
            m.mutable_file_folder_access_info();
            m.mutable_api_hooking_info();
            m.mutable_network_virus_info();
            m.mutable_trusted_certificate_rule();
            m.mutable_exception_path_rule();
            m.mutable_script_rule();
            m.mutable_event_log_setting();
            m.mutable_regkey_regvalue();
            m.mutable_regkey_scope();
            m.mutable_path_scope();
            m.mutable_path_only();
        }, "0A 00 12 00 1A 00 22 00 2A 00 32 00 3A 00 42 00 4A 00 52 00 5A 00 62 00 6A 00 72 00 7A 00 "
           "82 01 00 8A 01 00 92 01 00 9A 01 00 A2 01 00 AA 01 00"_hex, false),
        Case<Envelope>("the three without required fields", [](auto& m) {
            m.mutable_fileless_attack_rule();
            m.mutable_fileless_attack();
            m.mutable_init_approved_list_error();
        }, "92 01 00 A2 01 00 AA 01 00"_hex, true),
    });
}

TEST(EventParameterEnvelope, ParsesAndMerges)
{
    const MessageLite* envelope = &es::Parameters::default_instance();
    ExpectParses({
        {"field 5 as a varint", envelope, "28 01 AA 01 00"_hex, "AA 01 00 28 01"_hex, true},
        {"field 5 twice", envelope, "2A 04 08 01 10 01 2A 02 08 00"_hex, "2A 04 08 00 10 01"_hex, false},
        {"field 22 after field 21", envelope, "B2 01 00 AA 01 00"_hex, "AA 01 00 B2 01 00"_hex, true},
    });
    ExpectMerges({
        {"script rule joins a path scope", envelope, "12 02 10 01"_hex, "32 02 0A 00"_hex, "12 02 10 01 32 02 0A 00"_hex},
    });
}

} // namespace
} // namespace rxprotobuf_test
