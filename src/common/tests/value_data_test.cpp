#include "EventData.h"
#include "UploadDataRecord.h"

#include "RX_ResultCodes.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{
using namespace RX::DataTypes;

TEST(EventLogData, LevelMaskFollowsTheEventType)
{
    struct Row
    {
        WORD type;
        DWORD level;
    } rows[] = {{0, 0x1}, {1, 0x2}, {2, 0x4}, {4, 0x8}, {3, 0}, {8, 0}, {16, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(rxtest::RowOf(rows, row));
        EventLogData event(1, row.type, 1, 1023);
        EXPECT_EQ(event.GetEventLevelMask(), row.level) << row.type;
        EXPECT_EQ(event.GetEventSubMask(), 0x7FFFFFFFu);
        EXPECT_EQ(event.GetEventProviderType(), kEventProviderEventLog);
    }
}

TEST(EventLogData, ClonesAndDescribesItsStrings)
{
    EventLogData event(1, EVENTLOG_WARNING_TYPE, 1, 1023);
    std::vector<std::u16string> strings{u"stale"};
    EXPECT_EQ(event.GetDataDescriptor(nullptr, strings), RX::Result::kSuccess);
    EXPECT_TRUE(strings.empty());

    event.AddInsertionString(u"one");
    std::unique_ptr<RX::Interface::IValueData, void (*)(RX::Interface::IValueData*)> copy(
        event.Clone(), [](RX::Interface::IValueData* v) { v->Release(); });
    auto* clone = dynamic_cast<EventLogData*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetEventHeader().EventId, 1023u);
    EXPECT_EQ(clone->GetEventHeader().Category, 1);
    EXPECT_EQ(clone->GetDataDescriptor(nullptr, strings), RX::Result::kSuccess);
    EXPECT_EQ(strings, std::vector<std::u16string>{u"one"});
}

TEST(ValueDataT, ClonesToTheSameInstanceWithItsPayload)
{
    UploadDataInfo info{};
    info.type = 0x21000005;
    UploadDataRecord record(info, "bytes", true, u"C:\\f");
    record.id = 42; // a copy keeps the id
    InsertWarning insert(record);
    std::unique_ptr<ValueData, void (*)(ValueData*)> copy(insert.Clone(), [](ValueData* v) { v->Release(); });
    auto* clone = dynamic_cast<InsertWarning*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(dynamic_cast<UpdateWarning*>(copy.get()), nullptr);
    EXPECT_EQ(clone->GetType(), 1u);
    EXPECT_EQ(clone->GetSubType(), 1u);
    EXPECT_EQ(clone->GetSelector(), 0u);
    EXPECT_EQ(clone->GetData().id, 42);
    EXPECT_EQ(clone->GetData().msg, "bytes");
    EXPECT_EQ(clone->GetData().info.type, 0x21000005u);
    EXPECT_EQ(UploadDataRecord(info, "", false, u"").id, 0);
}

// A payload whose copy fails once the test asks it to.
struct Brittle
{
    static inline bool refuse = false;
    Brittle() = default;
    Brittle(const Brittle&)
    {
        if (refuse)
            throw std::runtime_error("copy refused");
    }
};

TEST(ValueDataT, ACloneWhosePayloadCannotBeCopiedIsNull)
{
    ValueDataT<Brittle, 4, 1, 3> value{Brittle()};
    Brittle::refuse = true;
    ValueData* copy = nullptr;
    EXPECT_NO_THROW(copy = value.Clone());
    Brittle::refuse = false;
    EXPECT_EQ(copy, nullptr);
}
} // namespace
