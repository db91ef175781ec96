// Mutexes and named events through the machine server, within one process.
#include <gtest/gtest.h>

#include <errhandlingapi.h>
#include <processthreadsapi.h>
#include <synchapi.h>

#include "kernel/diagnostics.h"
#include "kernel_waiting.h"
#include "winsim/unique_handle.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using winsim::UniqueHandle;

namespace
{
// Runs the function on a thread of its own and waits for it to end.
template <class F> void OnOtherThread(F f)
{
    std::thread(f).join();
}

// "Global\" and then characters up to the length, kept for the call.
const char16_t* LongName(size_t length)
{
    static std::u16string name;
    name = u"Global\\" + std::u16string(length - 7, u'n');
    return name.c_str();
}
} // namespace

TEST(KernelNamed, CreateOpenAndNamespaces)
{
    UniqueHandle mutex(CreateMutexW(nullptr, FALSE, u"Global\\kernel-named-a"));
    ASSERT_TRUE(mutex);
    EXPECT_EQ(GetLastError(), 0u);
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, u"Global\\kernel-named-e"));

    struct Case
    {
        const char* name;
        HANDLE (*call)();
        bool handle;
        DWORD error;
    } cases[] = {
        {"second create of the same name", [] { return CreateMutexW(nullptr, TRUE, u"Global\\kernel-named-a"); }, true,
         ERROR_ALREADY_EXISTS},
        {"an event of a mutex's name", [] { return CreateEventW(nullptr, TRUE, FALSE, u"Global\\kernel-named-a"); },
         false, ERROR_INVALID_HANDLE},
        {"open by name", [] { return OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\kernel-named-a"); }, true, 0},
        {"names compare with case", [] { return OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\KERNEL-named-a"); },
         false, ERROR_FILE_NOT_FOUND},
        {"Local\\ is another namespace", [] { return OpenMutexW(SYNCHRONIZE, FALSE, u"Local\\kernel-named-a"); },
         false, ERROR_FILE_NOT_FOUND},
        {"open of a mutex as an event", [] { return OpenEventW(SYNCHRONIZE, FALSE, u"Global\\kernel-named-a"); },
         false, ERROR_INVALID_HANDLE},
        {"open of a name nobody holds", [] { return OpenMutexW(SYNCHRONIZE, FALSE, u"kernel-named-none"); }, false,
         ERROR_FILE_NOT_FOUND},
        {"a backslash after the prefix", [] { return CreateMutexW(nullptr, FALSE, u"Global\\a\\b"); }, false,
         ERROR_PATH_NOT_FOUND},
        {"open asking for no access", [] { return OpenMutexW(0, FALSE, u"Global\\kernel-named-a"); }, false,
         ERROR_ACCESS_DENIED},
        {"open of an event asking for no access", [] { return OpenEventW(0, FALSE, u"Global\\kernel-named-e"); },
         false, ERROR_ACCESS_DENIED},
        {"no access asked of a name nobody holds", [] { return OpenMutexW(0, FALSE, u"kernel-named-none"); }, false,
         ERROR_FILE_NOT_FOUND},
        // A name past the limit fails as the call's error, however long (the caller goes on).
        {"a create of a name past 260 characters", [] { return CreateMutexW(nullptr, FALSE, LongName(261)); }, false,
         ERROR_FILENAME_EXCED_RANGE},
        {"a mutex's name too long to send", [] { return CreateMutexW(nullptr, FALSE, LongName(200000)); }, false,
         ERROR_FILENAME_EXCED_RANGE},
        {"an event's name too long to send", [] { return CreateEventW(nullptr, TRUE, FALSE, LongName(200000)); },
         false, ERROR_FILENAME_EXCED_RANGE},
        {"an open of a name too long to send", [] { return OpenMutexW(SYNCHRONIZE, FALSE, LongName(200000)); },
         false, ERROR_FILENAME_EXCED_RANGE},
        {"the SACL right without the security privilege",
         [] { return OpenMutexW(SYNCHRONIZE | ACCESS_SYSTEM_SECURITY, FALSE, u"Global\\kernel-named-a"); }, false,
         ERROR_PRIVILEGE_NOT_HELD},
    };
    for (const auto& c : cases)
    {
        SetLastError(12345);
        UniqueHandle h(c.call());
        EXPECT_EQ(static_cast<bool>(h), c.handle) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    UniqueHandle local(CreateMutexW(nullptr, FALSE, u"kernel-named-b"));
    UniqueHandle prefixed(OpenMutexW(SYNCHRONIZE, FALSE, u"Local\\kernel-named-b"));
    EXPECT_TRUE(prefixed) << "a name without prefix is the session's";
}

TEST(KernelNamed, ObjectEndsWithItsLastHandle)
{
    UniqueHandle first(CreateEventW(nullptr, TRUE, FALSE, u"Local\\kernel-named-life"));
    UniqueHandle second(CreateEventW(nullptr, TRUE, FALSE, u"Local\\kernel-named-life"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    first.Reset();
    UniqueHandle third(CreateEventW(nullptr, TRUE, FALSE, u"Local\\kernel-named-life"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "one handle still holds it";
    second.Reset();
    third.Reset();
    UniqueHandle fresh(CreateEventW(nullptr, TRUE, FALSE, u"Local\\kernel-named-life"));
    EXPECT_EQ(GetLastError(), 0u) << "the name is free once every handle closed";
}

TEST(KernelNamed, MutexIsRecursiveAndOwnedByAThread)
{
    for (const char16_t* name : {u"Global\\kernel-named-owner", static_cast<const char16_t*>(nullptr)})
    {
        SCOPED_TRACE(name ? "named" : "unnamed");
        UniqueHandle mutex(CreateMutexW(nullptr, TRUE, name));
        ASSERT_TRUE(mutex);
        EXPECT_EQ(WaitForSingleObject(mutex.Get(), 0), WAIT_OBJECT_0) << "the owner takes it again";
        OnOtherThread([&] {
            EXPECT_EQ(WaitForSingleObject(mutex.Get(), 0), WAIT_TIMEOUT);
            SetLastError(0);
            EXPECT_FALSE(ReleaseMutex(mutex.Get()));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
        });
        EXPECT_TRUE(ReleaseMutex(mutex.Get()));
        OnOtherThread([&] { EXPECT_EQ(WaitForSingleObject(mutex.Get(), 0), WAIT_TIMEOUT) << "held once more"; });
        EXPECT_TRUE(ReleaseMutex(mutex.Get()));
        EXPECT_FALSE(ReleaseMutex(mutex.Get()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
        OnOtherThread([&] {
            EXPECT_EQ(WaitForSingleObject(mutex.Get(), 0), WAIT_OBJECT_0);
            EXPECT_TRUE(ReleaseMutex(mutex.Get()));
        });
    }
}

// A mutex another thread holds: a wait for it, and for any of it and a free one, and a wait that
// times out, each as the mutex's state says.
TEST(KernelNamed, AWaitForAHeldMutexSleepsUntilItsRelease)
{
    UniqueHandle held(CreateMutexW(nullptr, TRUE, u"Local\\kernel-named-held"));
    UniqueHandle spare(CreateMutexW(nullptr, FALSE, nullptr));
    ASSERT_TRUE(held && spare);
    OnOtherThread([&] {
        HANDLE both[] = {held.Get(), spare.Get()};
        EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1) << "the free one, at once";
        EXPECT_TRUE(ReleaseMutex(spare.Get()));
        EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
        EXPECT_EQ(WaitForSingleObject(held.Get(), 20), WAIT_TIMEOUT);
    });
    EXPECT_EQ(WaitForSingleObject(spare.Get(), 0), WAIT_OBJECT_0) << "the timed-out wait for both took nothing";
    EXPECT_TRUE(ReleaseMutex(spare.Get()));
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] {
        result = WaitForSingleObject(held.Get(), INFINITE);
        if (result == WAIT_OBJECT_0)
            ReleaseMutex(held.Get());
    });
    while (winsim::kernel::WaitingThreads(held.Get()) != 1 && result == WAIT_FAILED)
        std::this_thread::yield();
    EXPECT_EQ(result, WAIT_FAILED) << "the wait ended before the release";
    EXPECT_TRUE(ReleaseMutex(held.Get()));
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
}

TEST(KernelNamed, TheFirstThreadToSpeakSharesTheProcessConnectionUntilItEnds)
{
    // This test's process has not spoken to the server yet: the thread below opens the
    // process connection, takes a mutex on it and ends holding it, its handle left open.
    HANDLE held = nullptr;
    OnOtherThread([&] { held = CreateMutexW(nullptr, TRUE, u"Local\\kernel-named-first"); });
    ASSERT_NE(held, nullptr);
    UniqueHandle owner(held);
    EXPECT_EQ(WaitForSingleObject(owner.Get(), 0), WAIT_ABANDONED) << "the first thread's end abandoned it";
    EXPECT_TRUE(ReleaseMutex(owner.Get()));
    // Threads that end after it close their handles through the process connection, now free.
    OnOtherThread([&] {
        UniqueHandle mine(OpenMutexW(SYNCHRONIZE, FALSE, u"Local\\kernel-named-first"));
        EXPECT_EQ(WaitForSingleObject(mine.Get(), 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(mine.Get()));
    });
    EXPECT_EQ(WaitForSingleObject(owner.Get(), 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(owner.Get()));
}

TEST(KernelNamed, MutexOfAnEndedThreadIsAbandoned)
{
    UniqueHandle mutex(CreateMutexW(nullptr, FALSE, u"Global\\kernel-named-abandon"));
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* m) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(m), INFINITE); }, mutex.Get(), 0,
        nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(WaitForSingleObject(mutex.Get(), 0), WAIT_ABANDONED);
    EXPECT_EQ(WaitForSingleObject(mutex.Get(), 0), WAIT_OBJECT_0) << "abandonment is told once";
    EXPECT_TRUE(ReleaseMutex(mutex.Get()));
    EXPECT_TRUE(ReleaseMutex(mutex.Get()));
}

TEST(KernelNamed, AMutexLeavesNothingBehindOnceReleasedOrClosed)
{
    const auto before = winsim::kernel::CountServerObjects();
    ASSERT_GE(before.objects, 0);
    {
        UniqueHandle mutex(CreateMutexW(nullptr, FALSE, u"Local\\kernel-named-cycles"));
        ASSERT_TRUE(mutex);
        for (int take = 0; take < 100000; ++take)
        {
            ASSERT_EQ(WaitForSingleObject(mutex.Get(), 0), WAIT_OBJECT_0) << take;
            ASSERT_TRUE(ReleaseMutex(mutex.Get())) << take;
        }
        auto released = winsim::kernel::CountServerObjects();
        EXPECT_EQ(released.ownedMutexes, 0) << "each release forgets its take";
        EXPECT_EQ(released.objects, before.objects + 1);
        ASSERT_EQ(WaitForSingleObject(mutex.Get(), 0), WAIT_OBJECT_0);
        EXPECT_EQ(winsim::kernel::CountServerObjects().ownedMutexes, 1);
    } // its last handle closes while it is held
    auto closed = winsim::kernel::CountServerObjects();
    EXPECT_EQ(closed.ownedMutexes, 0) << "a closed mutex is forgotten";
    EXPECT_EQ(closed.objects, before.objects);
}

TEST(KernelNamed, PulseOfANamedEventReleasesCurrentWaitersOnly)
{
    for (BOOL manual : {TRUE, FALSE})
    {
        UniqueHandle event(CreateEventW(nullptr, manual, FALSE, u"Global\\kernel-named-pulse"));
        kernel_test::ExpectPulseReleasesCurrentWaiters(event.Get(), manual);
    }
}

TEST(KernelNamed, WaitsMixServerAndProcessObjects)
{
    UniqueHandle remote(CreateEventW(nullptr, FALSE, FALSE, u"Local\\kernel-named-mixed"));
    UniqueHandle local(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    UniqueHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
    HANDLE set[] = {local.Get(), remote.Get()};

    EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 10), WAIT_TIMEOUT);
    std::thread setter([&] {
        kernel_test::AwaitWaiters(remote.Get(), 1);
        SetEvent(remote.Get());
    });
    EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    setter.join();

    SetEvent(local.Get());
    SetEvent(remote.Get());
    EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, INFINITE), WAIT_OBJECT_0) << "the lower index wins";
    EXPECT_EQ(WaitForSingleObject(remote.Get(), 0), WAIT_OBJECT_0) << "and the other keeps its signal";

    SetEvent(remote.Get());
    EXPECT_EQ(WaitForMultipleObjects(2, set, TRUE, 10), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(remote.Get(), 0), WAIT_OBJECT_0) << "a failed wait for all gives back";
    SetEvent(remote.Get());
    SetEvent(local.Get());
    HANDLE three[] = {local.Get(), remote.Get(), mutex.Get()};
    EXPECT_EQ(WaitForMultipleObjects(3, three, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex.Get()));
    EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 0), WAIT_TIMEOUT);
}
