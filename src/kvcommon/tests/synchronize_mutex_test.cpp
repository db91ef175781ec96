#include "KvComn_Synchronize.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using KvCommon::Synchronize::Mutex;

const DWORD kZero = 0;

TEST(SynchronizeMutex, SingleCreateOfAnExistingNameFailsWhereMultipleOpensIt)
{
    const char16_t* name = u"RX_TEST_MUTEX_SINGLE";
    Mutex first(INFINITE), second(INFINITE), shared(INFINITE);
    DWORD error = 0xFF;
    ASSERT_TRUE(first.CreateSingleGlobal(name, false, &error));
    EXPECT_EQ(error, 0u);

    EXPECT_FALSE(second.CreateSingleGlobal(name, false, &error));
    EXPECT_EQ(error, DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(second.IsCreated()) << "the opened handle is closed again";

    EXPECT_TRUE(shared.CreateMultipleGlobal(name, false, &error));
    EXPECT_EQ(error, DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(shared.IsCreated());

    EXPECT_FALSE(first.Create(name, false, false, KvCommon::kNameScopeGlobal, &error)) << "created already";
    EXPECT_EQ(error, DWORD(ERROR_INVALID_HANDLE));

    EXPECT_TRUE(Mutex::IsExistedGlobal(name, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(Mutex::IsExistedLocal(name, &error)) << "the session namespace is another";
    EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
    first.Close();
    shared.Close();
    EXPECT_FALSE(Mutex::IsExistedGlobal(name, &error)) << "the name dies with its last handle";
    EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(SynchronizeMutex, OwnershipIsRecursiveAndTimesOutForOthers)
{
    Mutex mutex(INFINITE);
    ASSERT_TRUE(mutex.CreateMultipleGlobal(u"RX_TEST_MUTEX_OWNER", true));
    DWORD error = 0;
    EXPECT_TRUE(mutex.LockEx(&kZero, &error)) << "the initial owner enters again";
    std::thread other([&] {
        DWORD otherError = 0;
        EXPECT_FALSE(mutex.LockEx(&kZero, &otherError));
        EXPECT_EQ(otherError, DWORD(WAIT_TIMEOUT));
        EXPECT_FALSE(mutex.UnlockEx(&otherError));
        EXPECT_EQ(otherError, DWORD(ERROR_NOT_OWNER));
    });
    other.join();
    EXPECT_TRUE(mutex.UnlockEx(&error));
    EXPECT_TRUE(mutex.UnlockEx(&error));
    EXPECT_FALSE(mutex.UnlockEx(&error)) << "released as often as taken";
    EXPECT_EQ(error, DWORD(ERROR_NOT_OWNER));
    {
        KvCommon::Synchronize::SingleLock guard(&mutex);
        std::thread blocked([&] { EXPECT_FALSE(mutex.LockEx(&kZero)); });
        blocked.join();
    }
    std::thread free([&] {
        EXPECT_TRUE(mutex.LockEx(&kZero));
        mutex.UnlockEx();
    });
    free.join();
}

TEST(SynchronizeMutex, MutexNeverCreatedFails)
{
    Mutex mutex(INFINITE);
    DWORD error = 0;
    EXPECT_FALSE(mutex.IsCreated());
    EXPECT_FALSE(mutex.LockEx(&kZero, &error));
    EXPECT_EQ(error, DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(mutex.Close(&error));
    EXPECT_EQ(error, DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(mutex.CreateSingleGlobal(static_cast<const WCHAR*>(nullptr), false, &error));
    EXPECT_EQ(error, DWORD(ERROR_BAD_ARGUMENTS));
    EXPECT_FALSE(Mutex::IsExistedGlobal(static_cast<const WCHAR*>(nullptr), &error));
    EXPECT_EQ(error, DWORD(ERROR_BAD_ARGUMENTS));
    EXPECT_FALSE(Mutex::IsExisted(u"RX_TEST_MUTEX_NONE", KvCommon::kNameScopeDefault, &error));
    EXPECT_EQ(error, DWORD(ERROR_BAD_ARGUMENTS));
}
} // namespace
