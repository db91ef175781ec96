// Every message type of both schemas, driven through MessageLite only.
#include "message_table.h"

#include <gtest/gtest.h>

#include <set>

namespace rxprotobuf_test {
namespace {

// Field numbers that no message declares.
const std::string kUnknown = Wire(R"(2047:7 2046:"u")");

std::unique_ptr<MessageLite> Fresh(const MessageRow& row)
{
    return std::unique_ptr<MessageLite>(row.prototype->New());
}

TEST(MessageTypes, BothSchemasHoldSeventyOneTypesWithDistinctNames)
{
    std::set<std::string> names;
    for (const MessageRow& row : MessageRows())
        names.insert(row.type_name);
    EXPECT_EQ(names.size(), 71u);
    EXPECT_EQ(MessageRows().size(), 71u);
}

TEST(MessageTypes, NewMessageHasItsTypeNameAndSerialisesToNothing)
{
    for (const MessageRow& row : MessageRows())
    {
        SCOPED_TRACE(row.type_name);
        EXPECT_EQ(row.prototype->GetTypeName(), row.type_name);
        const auto message = Fresh(row);
        EXPECT_EQ(message->GetTypeName(), row.type_name);
        EXPECT_EQ(message->ByteSizeLong(), 0u);
        EXPECT_EQ(HexOf(*message), "");
        const std::unique_ptr<MessageLite> again(message->New());
        EXPECT_EQ(again->GetTypeName(), row.type_name);
    }
}

TEST(MessageTypes, KnownSampleIsCompleteAndWrittenBackUnchanged)
{
    for (const MessageRow& row : MessageRows())
    {
        SCOPED_TRACE(row.type_name);
        const auto message = Parsed(*row.prototype, row.known);
        EXPECT_TRUE(message->IsInitialized());
        EXPECT_EQ(message->ByteSizeLong(), row.known.size());
        EXPECT_EQ(static_cast<size_t>(message->GetCachedSize()), row.known.size());
        EXPECT_EQ(HexOf(*message), ToHex(row.known));
    }
}

// The sample of a type with required fields holds exactly those: dropping any one of its
// records leaves the message incomplete, so every field the sample omits is optional.
TEST(MessageTypes, EveryRequiredFieldIsNeeded)
{
    for (const MessageRow& row : MessageRows())
    {
        SCOPED_TRACE(row.type_name);
        if (Fresh(row)->IsInitialized())
            continue;
        const std::vector<std::string> records = Records(row.known);
        for (size_t dropped = 0; dropped < records.size(); ++dropped)
        {
            std::string bytes;
            for (size_t i = 0; i < records.size(); ++i)
                if (i != dropped)
                    bytes += records[i];
            SCOPED_TRACE("without " + ToHex(records[dropped]));
            EXPECT_FALSE(Parsed(*row.prototype, bytes)->IsInitialized());
        }
    }
}

TEST(MessageTypes, UnknownFieldsFollowTheKnownOnesAndClearDropsThem)
{
    for (const MessageRow& row : MessageRows())
    {
        SCOPED_TRACE(row.type_name);
        const auto message = Parsed(*row.prototype, kUnknown + row.known);
        EXPECT_EQ(HexOf(*message), ToHex(row.known + kUnknown));
        EXPECT_EQ(message->ByteSizeLong(), row.known.size() + kUnknown.size());

        const auto copy = Fresh(row);
        copy->CheckTypeAndMergeFrom(*message);
        EXPECT_EQ(HexOf(*copy), ToHex(row.known + kUnknown));

        message->Clear();
        EXPECT_EQ(message->ByteSizeLong(), 0u);
        EXPECT_EQ(HexOf(*message), "");
        EXPECT_EQ(message->IsInitialized(), Fresh(row)->IsInitialized());
    }
}

// A parse of a prefix succeeds only where the prefix ends between two top-level records.
TEST(MessageTypes, TruncatedInputFails)
{
    for (const MessageRow& row : MessageRows())
    {
        SCOPED_TRACE(row.type_name);
        const std::string bytes = row.known + kUnknown;
        std::set<size_t> boundaries;
        size_t end = 0;
        for (const std::string& record : Records(bytes))
            boundaries.insert(end += record.size());
        for (size_t length = 1; length < bytes.size(); ++length)
        {
            const auto message = Fresh(row);
            EXPECT_EQ(message->ParsePartialFromString(bytes.substr(0, length)),
                      boundaries.count(length) == 1)
                << "prefix of " << length << " of " << ToHex(bytes);
        }
    }
}

} // namespace
} // namespace rxprotobuf_test
