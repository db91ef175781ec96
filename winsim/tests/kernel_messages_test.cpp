// Per-thread message queues: posting, peeking, getting and waiting for messages.
#include <gtest/gtest.h>

#include <errhandlingapi.h>
#include <processthreadsapi.h>
#include <synchapi.h>
#include <winuser.h>

#include "winsim/unique_handle.h"

#include <atomic>
#include <thread>

TEST(KernelMessages, PostPeekAndGet)
{
    MSG m{};
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE); // gives this thread its queue
    DWORD me = GetCurrentThreadId();
    ASSERT_TRUE(PostThreadMessageW(me, WM_USER + 1, 7, -8));
    ASSERT_TRUE(PostThreadMessageW(me, WM_USER + 2, 0, 0));

    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE)) << "a filter skips others";
    EXPECT_EQ(m.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) << "thread messages only";
    EXPECT_EQ(m.message, WM_USER + 1);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.lParam, -8);
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));

    PostThreadMessageW(me, WM_USER, 0, 0);
    PostQuitMessage(3);
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE) << "WM_QUIT ends the loop";
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(TranslateMessage(&m));
    EXPECT_EQ(DispatchMessageW(&m), 0) << "a thread message has no window to go to";
}

TEST(KernelMessages, PostingNeedsTheThreadsQueue)
{
    std::atomic<DWORD> id{0};
    std::atomic<bool> hasQueue{false}, done{false};
    std::thread other([&] {
        id = GetCurrentThreadId();
        while (!hasQueue)
            std::this_thread::yield();
        MSG m{};
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
        done = true;
        GetMessageW(&m, nullptr, 0, 0);
    });
    while (id == 0)
        std::this_thread::yield();
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    hasQueue = true;
    while (!done)
        std::this_thread::yield();
    EXPECT_TRUE(PostThreadMessageW(id, WM_USER, 0, 0));
    other.join();
    EXPECT_FALSE(PostThreadMessageW(0x7fff0000, WM_USER, 0, 0));
}

TEST(KernelMessages, MsgWaitWakesOnNewInputOnly)
{
    winsim::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE handles[] = {event.Get()};
    MSG m{};
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    DWORD me = GetCurrentThreadId();

    std::thread poster([&] { PostThreadMessageW(me, WM_USER + 5, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, handles, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    poster.join();
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, handles, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT)
        << "a message already looked at does not wake the wait";
    SetEvent(event.Get());
    EXPECT_EQ(MsgWaitForMultipleObjects(1, handles, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
}
