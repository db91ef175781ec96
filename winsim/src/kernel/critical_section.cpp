// Critical sections: a futex word with an owner and a recursion count, no allocation.
#include <synchapi.h>

#include "core/builtin_modules.h"
#include "kernel/thread.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// The lock word: 0 free, 1 held, 2 held with threads sleeping on it.
std::atomic_ref<LONG> Word(LPCRITICAL_SECTION cs)
{
    return std::atomic_ref<LONG>(cs->LockCount);
}

std::atomic_ref<HANDLE> Owner(LPCRITICAL_SECTION cs)
{
    return std::atomic_ref<HANDLE>(cs->OwningThread);
}

HANDLE Me()
{
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(winsim::kernel::CurrentThreadId()));
}

void FutexWait(LONG* word, LONG value)
{
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void FutexWakeOne(LONG* word)
{
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void Acquired(LPCRITICAL_SECTION cs, HANDLE me)
{
    Owner(cs).store(me, std::memory_order_relaxed);
    cs->RecursionCount = 1;
}
} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    std::memset(lpCriticalSection, 0, sizeof *lpCriticalSection);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount)
{
    InitializeCriticalSection(lpCriticalSection);
    lpCriticalSection->SpinCount = dwSpinCount;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    HANDLE me = Me();
    if (Owner(lpCriticalSection).load(std::memory_order_relaxed) == me)
    {
        ++lpCriticalSection->RecursionCount;
        return;
    }
    auto word = Word(lpCriticalSection);
    LONG expected = 0;
    if (!word.compare_exchange_strong(expected, 1, std::memory_order_acquire))
    {
        // Contended: mark the word as having sleepers and sleep until it is handed over free.
        while (word.exchange(2, std::memory_order_acquire) != 0)
            FutexWait(&lpCriticalSection->LockCount, 2);
    }
    Acquired(lpCriticalSection, me);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    HANDLE me = Me();
    if (Owner(lpCriticalSection).load(std::memory_order_relaxed) == me)
    {
        ++lpCriticalSection->RecursionCount;
        return TRUE;
    }
    LONG expected = 0;
    if (!Word(lpCriticalSection).compare_exchange_strong(expected, 1, std::memory_order_acquire))
        return FALSE;
    Acquired(lpCriticalSection, me);
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    if (Owner(lpCriticalSection).load(std::memory_order_relaxed) != Me())
        return; // not the owner: nothing to leave
    if (--lpCriticalSection->RecursionCount > 0)
        return;
    Owner(lpCriticalSection).store(nullptr, std::memory_order_relaxed);
    if (Word(lpCriticalSection).exchange(0, std::memory_order_release) == 2)
        FutexWakeOne(&lpCriticalSection->LockCount);
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    std::memset(lpCriticalSection, 0, sizeof *lpCriticalSection);
}

WINSIM_EXPORT("kernel32.dll", InitializeCriticalSection);
WINSIM_EXPORT("kernel32.dll", InitializeCriticalSectionAndSpinCount);
WINSIM_EXPORT("kernel32.dll", EnterCriticalSection);
WINSIM_EXPORT("kernel32.dll", TryEnterCriticalSection);
WINSIM_EXPORT("kernel32.dll", LeaveCriticalSection);
WINSIM_EXPORT("kernel32.dll", DeleteCriticalSection);
