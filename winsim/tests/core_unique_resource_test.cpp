// The owner of one handle-like value: what it closes, and when.
#include "core/unique_fd.h"
#include "winsim/unique_resource.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace
{
// A value that records its closes.
std::vector<int> g_closed;
struct CountedTraits
{
    using Type = int;
    static int Null() { return 0; }
    static bool Valid(int value) { return value != 0; }
    static bool Close(int value)
    {
        g_closed.push_back(value);
        return true;
    }
    static constexpr bool kClosedOk = true;
};
using Counted = winsim::UniqueResource<CountedTraits>;

// A raw value is taken only by the explicit Reset (or the constructor), never by assignment.
static_assert(!std::is_assignable_v<Counted&, int>);
static_assert(!std::is_assignable_v<winsim::UniqueFd&, int>);

TEST(UniqueResource, AResetToTheHeldValueIsRefusedAndAnotherClosesTheOld)
{
    g_closed.clear();
    {
        Counted owner(7);
        owner.Reset(7); // would close 7 and keep holding it
        EXPECT_TRUE(g_closed.empty());
        EXPECT_EQ(owner.Get(), 7);
        owner.Reset(8);
        EXPECT_EQ(g_closed, std::vector<int>{7});
        owner.Reset();
        EXPECT_EQ(g_closed, (std::vector<int>{7, 8}));
        owner.Reset(9);
    }
    EXPECT_EQ(g_closed, (std::vector<int>{7, 8, 9})) << "the owner's end closes what it holds";
}
} // namespace
