// A process's end: its static destructors run on the thread that ends it, while that thread,
// its handles and its connection to the machine still work, whichever thread ends it.
#include "process_machine.h"

#include <gtest/gtest.h>

namespace
{
class ProcessExit : public rxtest::ProbeTest
{
};

TEST_F(ProcessExit, StaticDestructorsWaitLockAndStartThreads)
{
    struct Case
    {
        const char* name;
        std::u16string arguments;
        DWORD code;
    } cases[] = {
        {"main returns", u"threads-at-exit", 0},
        {"another thread calls ExitProcess", u"threads-at-exit 8004020C", 0x8004020Cu},
    };
    for (const auto& c : cases)
    {
        DWORD code = 0;
        EXPECT_EQ(OutputOf(c.arguments, &code), "at exit: ok\n") << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}
} // namespace
