// What every generated message does, shown on a few of them: presence, defaults and default
// instances, Clear, merging, malformed input, and the checks and limits of the lite runtime
// as the build links it.
#include "cases.h"

#include "PBManagementConsole.pb.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/common.h>
#include <gtest/gtest.h>

#include <climits>

namespace rxprotobuf_test {
namespace {

namespace es = Korvalenti::Brindlex::EventString;
namespace pb = Korvalenti::Brindlex::PBDefinition;

using google::protobuf::FatalException;

TEST(MessageContract, AbsentMessageFieldReadsTheDefaultInstanceAndMarksNothing)
{
    es::Parameters envelope;
    EXPECT_EQ(&envelope.scan_event(), &es::Parameters_ScanEvent::default_instance());
    EXPECT_EQ(&envelope.scan_event().scan_end_info().versions(), &es::Parameters_ScanVersions::default_instance());
    EXPECT_EQ(envelope.scan_event().scan_end_info().scan_kind(), es::SCAN_KIND_0);
    EXPECT_TRUE(envelope.scan_event().task_guid().empty());
    EXPECT_FALSE(envelope.has_scan_event());
    EXPECT_EQ(HexOf(envelope), "");
    EXPECT_EQ(HexOf(es::Parameters::default_instance()), "");
}

TEST(MessageContract, ClearKeepsSubMessagesForReuse)
{
    es::Parameters envelope;
    es::Parameters_PathOnly* path = envelope.mutable_path_only();
    *path->mutable_path() = "p";
    envelope.Clear();
    EXPECT_FALSE(envelope.has_path_only());
    EXPECT_EQ(&envelope.path_only(), path);
    EXPECT_FALSE(path->has_path());
    EXPECT_EQ(envelope.mutable_path_only(), path);
    EXPECT_EQ(HexOf(envelope), "0A 00");
}

TEST(MessageContract, SizesAreCachedDownTheTree)
{
    pb::ClientLogData record;
    *record.add_log()->mutable_log_guid() = "abc";
    EXPECT_EQ(record.ByteSizeLong(), 7u);
    EXPECT_EQ(record.GetCachedSize(), 7);
    EXPECT_EQ(record.log(0).GetCachedSize(), 5);
}

TEST(MessageContract, MergeOfAnIncompleteMessageStaysIncomplete)
{
    es::Parameters_PathScope source;
    *source.mutable_process() = "q";
    es::Parameters_PathScope target;
    target.MergeFrom(source);
    EXPECT_FALSE(target.IsInitialized());
    EXPECT_EQ(HexOf(target), "1A 01 71");
    EXPECT_EQ(target.InitializationErrorString(), "(cannot determine missing fields for lite message)");
}

// The self-merge check of the generated code is a debug check: it is compiled out where
// NDEBUG is defined.
TEST(MessageContract, MergeIntoItselfIsAFatalErrorInDebugBuilds)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled out of this build";
#else
    pb::TaskInfo task;
    *task.mutable_task_guid() = "g";
    const RuntimeLog log;
    try
    {
        task.MergeFrom(task);
        ADD_FAILURE() << "merged into itself";
    }
    catch (const FatalException& e)
    {
        EXPECT_STREQ(e.what(), "CHECK failed: (&from) != (_this): ");
    }
    EXPECT_EQ(HexOf(task), "0A 01 67");
#endif
}

// The runtime tests required fields before it serialises a whole message: an incomplete
// one is a fatal error, and only the partial forms write it.
TEST(MessageContract, SerializeToStringRefusesAnIncompleteMessage)
{
    pb::ClientLogData record;
    record.add_log()->set_event_id(1023);
    std::string out = "stale";
    const RuntimeLog log;
    try
    {
        record.SerializeToString(&out);
        ADD_FAILURE() << "serialised an incomplete message";
    }
    catch (const FatalException& e)
    {
        EXPECT_STREQ(e.what(), "CHECK failed: IsInitialized(): Can't serialize message of type "
                               "\"Korvalenti.Brindlex.PBDefinition.ClientLogData\" because it is missing required "
                               "fields: (cannot determine missing fields for lite message)");
    }
    EXPECT_EQ(out, "");
    EXPECT_TRUE(record.SerializePartialToString(&out));
    EXPECT_EQ(ToHex(out), "0A 03 20 FF 07");
}

// Holds one task under many list entries of a status report without copying it, so that
// the report's size passes 2 GiB in a few megabytes; the entries are released before the
// task and the report end.
class AliasedTasks
{
public:
    AliasedTasks(pb::ClientStatus& status, pb::TaskInfo& task, int count) : status_(status)
    {
        for (int i = 0; i < count; ++i)
            status_.mutable_task_info()->AddAllocated(&task);
    }

    ~AliasedTasks()
    {
        while (status_.task_info_size() > 0)
            static_cast<void>(status_.mutable_task_info()->ReleaseLast());
    }

    AliasedTasks(const AliasedTasks&) = delete;
    AliasedTasks& operator=(const AliasedTasks&) = delete;

private:
    pb::ClientStatus& status_;
};

TEST(MessageContract, SerializeToStringRefusesTwoGibibytesAndLogsTheSize)
{
    pb::TaskInfo task;
    task.mutable_task_guid()->assign(16u << 20, 'g');
    task.set_task_status(pb::TASK_STATUS_0);
    task.set_task_type(pb::TASK_TYPE_0);
    task.set_task_result(pb::TASK_RESULT_0);
    pb::ClientStatus status;
    const AliasedTasks aliases(status, task, 128);
    const size_t size = status.ByteSizeLong();
    ASSERT_GT(size, static_cast<size_t>(INT_MAX));

    std::string out = "stale";
    const RuntimeLog log;
    EXPECT_FALSE(status.SerializeToString(&out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(log.lines, std::vector<std::string>{
        "Korvalenti.Brindlex.PBDefinition.ClientStatus exceeded maximum protobuf size of 2GB: " + std::to_string(size)});
}

// MergePartialFromCodedStream reads one message from a stream: it stops with success at the
// end of the input, at a tag 0 and at an end-group tag, leaving the tag to the caller.
TEST(MessageContract, StreamParseStopsAtTagZeroAndAtAStrayEndGroupTag)
{
    struct Row
    {
        const char* name;
        std::string input;
        uint32_t last_tag;
        bool parses_whole;  // as a whole message from a string
    };
    const std::vector<Row> rows = {
        {"end of input", "0A 00"_hex, 0, true},
        {"tag 0", "0A 00 00 12 00"_hex, 0, false},
        {"end-group tag", "0A 00 0C 12 00"_hex, 0x0C, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        es::Parameters envelope;
        google::protobuf::io::CodedInputStream stream(reinterpret_cast<const uint8_t*>(row.input.data()),
                                                      static_cast<int>(row.input.size()));
        EXPECT_TRUE(envelope.MergePartialFromCodedStream(&stream));
        EXPECT_TRUE(stream.LastTagWas(row.last_tag));
        EXPECT_EQ(HexOf(envelope), "0A 00");
        EXPECT_EQ(es::Parameters().ParsePartialFromString(row.input), row.parses_whole);
    }
}

// Each input starts with a well-formed field 1 and goes wrong after it. What a failed parse
// leaves in the message beyond the fields read before the fault is not to be relied on: the
// runtime may have stored part of the faulty field.
TEST(MessageContract, MalformedInputFailsAndKeepsWhatWasReadBefore)
{
    struct Row
    {
        const char* name;
        std::string input;
    };
    const std::string deep_groups = std::string(200, '\x0B') + std::string(200, '\x0C');
    const std::vector<Row> rows = {
        {"wire type 6", "0A 00 0E"_hex},
        {"wire type 7", "0A 00 0F 00"_hex},
        {"length past the end", "0A 00 12 05 0A 00"_hex},
        {"varint of eleven bytes", "0A 00 18 FF FF FF FF FF FF FF FF FF FF 01"_hex},
        {"truncated tag", "0A 00 82"_hex},
        {"end-group tag inside a sub-message", "0A 00 12 01 0C"_hex},
        {"end-group tag without its start", "0A 00 14"_hex},
        {"group without its end", "0A 00 1B 08 01"_hex},
        {"group closed by another field's end", "0A 00 1B 08 01 24"_hex},
        {"sub-message whose text runs past its end", "0A 00 12 02 0A 05"_hex},
        {"unknown groups nested too deep", "0A 00"_hex + deep_groups},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        es::Parameters envelope;
        EXPECT_FALSE(envelope.ParsePartialFromString(row.input));
        EXPECT_TRUE(envelope.has_path_only());
        EXPECT_FALSE(es::Parameters().ParseFromString(row.input));
    }
}

TEST(MessageContract, UnknownGroupIsKeptWhole)
{
    ExpectParses({
        {"group in a known number", &es::Parameters_PathOnly::default_instance(), "1B 08 01 1C 0A 00"_hex,
         "0A 00 1B 08 01 1C"_hex, true},
        {"group in an unknown number", &pb::RequestUpdate::default_instance(), "13 1B 1C 14 0A 00"_hex,
         "0A 00 13 1B 1C 14"_hex, true},
    });
}

} // namespace
} // namespace rxprotobuf_test
