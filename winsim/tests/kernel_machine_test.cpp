// Named objects shared with other processes of the machine.
#include <gtest/gtest.h>

#include <errhandlingapi.h>
#include <processthreadsapi.h>
#include <synchapi.h>

#include "kernel_waiting.h"
#include "process_machine.h"

using winsim::UniqueHandle;

namespace
{
class KernelMachine : public rxtest::ProbeTest
{
protected:
    // Starts a probe that owns the mutex and waits until it does.
    UniqueHandle StartHolder(const std::u16string& mutex, const std::u16string& go = u"")
    {
        UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, u"Local\\probe-ready"));
        UniqueHandle holder = Start(u"own-mutex " + mutex + u" Local\\probe-ready " + go);
        EXPECT_TRUE(holder);
        HANDLE both[] = {ready.Get(), holder.Get()};
        EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0) << "the holder took the mutex";
        return holder;
    }
};
} // namespace

TEST_F(KernelMachine, SecondSingleInstanceGets183AndTheMutexIsAbandonedWithItsHolder)
{
    UniqueHandle holder = StartHolder(u"Global\\single-instance");
    UniqueHandle second(CreateMutexW(nullptr, TRUE, u"Global\\single-instance"));
    ASSERT_TRUE(second);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(second.Get(), 0), WAIT_TIMEOUT) << "no ownership for the second creator";
    UniqueHandle open(OpenMutexW(MUTANT_QUERY_STATE, FALSE, u"Global\\single-instance"));
    EXPECT_TRUE(open);

    ASSERT_TRUE(TerminateProcess(holder.Get(), 1));
    EXPECT_EQ(ExitCodeOf(holder), 1u);
    EXPECT_EQ(WaitForSingleObject(second.Get(), 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(second.Get()));
}

TEST_F(KernelMachine, NameIsFreeOnceItsHolderIsKilledOrExits)
{
    UniqueHandle killed = StartHolder(u"Global\\held-name");
    ASSERT_TRUE(TerminateProcess(killed.Get(), 9));
    ExitCodeOf(killed);
    UniqueHandle after(CreateMutexW(nullptr, FALSE, u"Global\\held-name"));
    EXPECT_EQ(GetLastError(), 0u) << "the killed holder's mutex ended with it";
    after.Reset();

    UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, u"Local\\probe-go"));
    UniqueHandle exits = StartHolder(u"Global\\held-name", u"Local\\probe-go");
    SetEvent(go.Get());
    EXPECT_EQ(ExitCodeOf(exits), 5u);
    UniqueHandle again(CreateMutexW(nullptr, FALSE, u"Global\\held-name"));
    EXPECT_EQ(GetLastError(), 0u) << "the name is free once its holder has exited";
}

TEST_F(KernelMachine, PulseReleasesOnlyTheProcessesWaitingThen)
{
    for (BOOL manual : {TRUE, FALSE})
    {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        UniqueHandle event(CreateEventW(nullptr, manual, FALSE, u"Global\\probe-pulse"));
        UniqueHandle first = Start(u"wait-event Global\\probe-pulse");
        UniqueHandle second = Start(u"wait-event Global\\probe-pulse");
        kernel_test::AwaitWaiters(event.Get(), 2);
        ASSERT_TRUE(PulseEvent(event.Get()));
        HANDLE both[] = {first.Get(), second.Get()};
        if (manual)
        {
            EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
        }
        else
        {
            EXPECT_LT(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 2);
            EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT) << "an auto-reset pulse frees one";
        }
        UniqueHandle later = Start(u"wait-event Global\\probe-pulse");
        kernel_test::AwaitWaiters(event.Get(), manual ? 1 : 2);
        EXPECT_EQ(WaitForSingleObject(later.Get(), 20), WAIT_TIMEOUT) << "a pulse does not stay for later waits";
        SetEvent(event.Get());
        if (!manual)
        {
            kernel_test::AwaitWaiters(event.Get(), 1);
            SetEvent(event.Get());
        }
        EXPECT_EQ(ExitCodeOf(later), WAIT_OBJECT_0);
        EXPECT_EQ(ExitCodeOf(first), WAIT_OBJECT_0);
        EXPECT_EQ(ExitCodeOf(second), WAIT_OBJECT_0);
    }
}
