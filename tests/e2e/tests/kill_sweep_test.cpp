// Each action verb killed as kill -9 kills it before each of its writes, one run for each (a
// commit to the machine's store, a write of the product's SQLite to its database, a request to
// the machine server: the machine's kill switch), on a machine whose settings are all the
// administrator's own, and then run again: every road ends as the run without a kill ends. The
// same answer, every setting back with its type and bytes, the services and drivers there,
// protected and in their states, no mark left, no event or record twice or missing. The kills
// of a verb are split into shards that run side by side.
#include "verb_roads.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
struct Shard
{
    const char* road;
    unsigned index;
    unsigned of;
};

void PrintTo(const Shard& shard, std::ostream* out)
{
    *out << shard.road << " " << shard.index + 1 << "/" << shard.of;
}

class KillSweep : public ::testing::TestWithParam<Shard>
{
protected:
    // Under the sanitizers, where every program starts and runs ten times slower, a shard takes
    // every fourth of its kills, so that the sweep still passes through each part of each road.
#ifdef __SANITIZE_ADDRESS__
    static constexpr unsigned kStride = 4;
#else
    static constexpr unsigned kStride = 1;
#endif
};

TEST_P(KillSweep, EveryKilledRunIsCompletedByTheNext)
{
    const auto& road = rxtest::FindRoad(GetParam().road);
    const rxtest::RoadMachines machines(road);
    ASSERT_TRUE(machines.Ok());

    // What the road leaves when nothing kills it.
    auto reference = machines.Fresh();
    ASSERT_TRUE(reference);
    const auto first = machines.Run(reference->Folder());
    ASSERT_EQ(first.code, road.failure.empty() ? road.success : road.failed) << first.output;
    ASSERT_EQ(machines.Finish(reference->Folder()), "");
    const auto expected = machines.State(reference->Folder());
    reference.reset();

    unsigned points = 0;
    for (unsigned long long write = GetParam().index + 1;; write += GetParam().of * kStride)
    {
        auto machine = machines.Fresh();
        ASSERT_TRUE(machine);
        const auto run = machines.Run(machine->Folder(), write);
        if (!run.killed)
            break; // the verb ends before this write
        ++points;
        std::string wrong = machines.Finish(machine->Folder());
        if (wrong.empty())
            wrong = machines.Settled(expected, machine->Folder());
        if (!wrong.empty())
            ADD_FAILURE() << road.name << ", " << run.output << wrong;
    }
    EXPECT_GT(points, 0u);
    RecordProperty("points", static_cast<int>(points));
    std::printf("%s: %u points\n", road.name, points);
}

// A road's shards: about 30 kills each, a few seconds.
INSTANTIATE_TEST_SUITE_P(, KillSweep,
                         ::testing::Values(Shard{"Start", 0, 2}, Shard{"Start", 1, 2}, Shard{"Stop", 0, 2},
                                           Shard{"Stop", 1, 2}, Shard{"UpdateQDXDriver", 0, 2},
                                           Shard{"UpdateQDXDriver", 1, 2},
                                           Shard{"UpdateQDXDriverBeforeWindows6", 0, 2},
                                           Shard{"UpdateQDXDriverBeforeWindows6", 1, 2},
                                           Shard{"UpdateQDXDriverFallback", 0, 3},
                                           Shard{"UpdateQDXDriverFallback", 1, 3},
                                           Shard{"UpdateQDXDriverFallback", 2, 3},
                                           Shard{"UpdateULVRADriver", 0, 6}, Shard{"UpdateULVRADriver", 1, 6},
                                           Shard{"UpdateULVRADriver", 2, 6}, Shard{"UpdateULVRADriver", 3, 6},
                                           Shard{"UpdateULVRADriver", 4, 6}, Shard{"UpdateULVRADriver", 5, 6}),
                         [](const auto& info) {
                             return std::string(info.param.road) + "_" + std::to_string(info.param.index + 1) + "of" +
                                    std::to_string(info.param.of);
                         });
} // namespace
