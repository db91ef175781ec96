#include "cases.h"

#include <gtest/gtest.h>

namespace rxprotobuf_test {

void ExpectBytes(const std::vector<BytesCase>& rows)
{
    for (const BytesCase& row : rows)
    {
        SCOPED_TRACE(row.name);
        const auto built = row.build();
        EXPECT_EQ(HexOf(*built), ToHex(row.bytes));
        EXPECT_EQ(built->ByteSizeLong(), row.bytes.size());
        EXPECT_EQ(built->IsInitialized(), row.complete);
        if (row.complete)
        {
            std::string out = "stale";
            EXPECT_TRUE(built->SerializeToString(&out));
            EXPECT_EQ(ToHex(out), ToHex(row.bytes));
        }
        const auto parsed = Parsed(*built, row.bytes);
        EXPECT_EQ(HexOf(*parsed), ToHex(row.bytes));
        EXPECT_EQ(parsed->IsInitialized(), row.complete);
        if (row.check)
        {
            row.check(*built);
            row.check(*parsed);
        }
    }
}

void ExpectParses(const std::vector<ParseCase>& rows)
{
    for (const ParseCase& row : rows)
    {
        SCOPED_TRACE(row.name);
        const auto parsed = Parsed(*row.prototype, row.input);
        EXPECT_EQ(HexOf(*parsed), ToHex(row.written));
        EXPECT_EQ(parsed->IsInitialized(), row.complete);
        std::unique_ptr<MessageLite> complete(row.prototype->New());
        const RuntimeLog log;
        EXPECT_EQ(complete->ParseFromString(row.input), row.complete);
    }
}

void ExpectMerges(const std::vector<MergeCase>& rows)
{
    for (const MergeCase& row : rows)
    {
        SCOPED_TRACE(row.name);
        const auto target = Parsed(*row.prototype, row.target);
        const auto source = Parsed(*row.prototype, row.source);
        const std::string source_before = HexOf(*source);
        target->CheckTypeAndMergeFrom(*source);
        EXPECT_EQ(HexOf(*target), ToHex(row.merged));
        EXPECT_EQ(HexOf(*source), source_before);
    }
}

} // namespace rxprotobuf_test
