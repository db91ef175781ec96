#include "HResultKeeper.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(HResultKeeper, KeepsTheFirstFailure)
{
    const struct
    {
        std::vector<HRESULT> codes;
        HRESULT recorded;
    } cases[] = {
        {{}, 0x00040200},
        {{0x00040202}, 0x00040202},
        {{static_cast<HRESULT>(0x80040201), static_cast<HRESULT>(0x80070005), 0x00040200},
         static_cast<HRESULT>(0x80040201)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        CHResultKeeper keeper(0x00040200);
        for (HRESULT hr : c.codes)
            keeper.Set(hr);
        EXPECT_EQ(keeper.Get(), c.recorded);
    }
}
} // namespace
