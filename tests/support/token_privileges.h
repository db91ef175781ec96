// The privileges of the test process's token as each test begins: one test that enables a
// privilege for the process (as the system does for what it needs) must not hand it to the
// tests after it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

namespace rxtest
{
class ProcessPrivilegesPerTest : public ::testing::EmptyTestEventListener
{
public:
    // Before the first test: keeps the token's privileges; before each later one: puts them back.
    void OnTestStart(const ::testing::TestInfo&) override;

private:
    std::vector<unsigned char> m_first; // the TOKEN_PRIVILEGES record, empty until read
};
} // namespace rxtest
