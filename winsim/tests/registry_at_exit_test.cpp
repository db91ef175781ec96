// A program's static destructors still reach the registry: the layer's own objects made on first
// use (found paths, prepared statements, the roots' walk positions) must not have gone by then.
#include "process_machine.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

namespace
{
using namespace rxtest;

class RegistryAtExit : public rxtest::ProbeTest
{
};

TEST_F(RegistryAtExit, StaticDestructorsOpenAndWalkKeys)
{
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\AtExit\\One\\Two", key), ERROR_SUCCESS);
    EXPECT_EQ(OutputOf(u"registry-at-exit Software\\AtExit\\One\\Two"), "at exit: ok\n");
}
} // namespace
