// The machine's clock as each test begins: a test that runs the clock fast (FastClock) must
// not hand that clock to the tests after it, whose waits would then end early.
#pragma once

#include "saved_values.h"

#include <gtest/gtest.h>

#include <optional>

namespace rxtest
{
class MachineClockPerTest : public ::testing::EmptyTestEventListener
{
public:
    // Keeps the clock's settings as the test begins and puts them back when it has ended.
    void OnTestStart(const ::testing::TestInfo&) override;
    void OnTestEnd(const ::testing::TestInfo&) override;

private:
    std::optional<SavedValues> m_rate, m_pipeTimeout;
};
} // namespace rxtest
