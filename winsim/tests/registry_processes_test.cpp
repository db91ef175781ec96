// Two processes of one machine write and read the registry at the same time.
#include "registry_test_support.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace rxtest;

constexpr int kValuesPerProcess = 100;

// One writer: its own values in a shared key, each read back at once, and the other
// writer's values read while they arrive. Returns the number of failures.
int Writer(int self)
{
    int failures = 0;
    // A thread of its own: a fresh database connection, nothing shared with the parent's.
    std::thread worker(
        [&]
        {
            Key key;
            if (Create(HKEY_LOCAL_MACHINE, u"Software\\Processes\\Shared", key) != ERROR_SUCCESS)
            {
                failures = kValuesPerProcess;
                return;
            }
            std::u16string prefix = self ? u"b" : u"a";
            for (int i = 0; i < kValuesPerProcess; ++i)
            {
                std::u16string name = prefix + std::u16string(1, u'0' + i % 10) + u"_" +
                                      std::u16string(1, static_cast<char16_t>(u'A' + i / 10));
                if (SetDword(key.Get(), name, static_cast<DWORD>(i)) != ERROR_SUCCESS)
                    ++failures;
                else if (Get(key.Get(), name).size() != 4)
                    ++failures;
                Key child;
                if (Create(key.Get(), name, child) != ERROR_SUCCESS)
                    ++failures;
                ValueNames(key.Get());
            }
        });
    worker.join();
    return failures;
}

TEST(RegistryProcesses, TwoWritersLoseNothing)
{
    pid_t children[2];
    for (int i = 0; i < 2; ++i)
    {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0)
            _exit(Writer(i) == 0 ? 0 : 1);
    }
    for (pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Key key;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\Processes\\Shared", key), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key.Get()).size(), 2u * kValuesPerProcess);
    EXPECT_EQ(SubkeyNames(key.Get()).size(), 2u * kValuesPerProcess);
}

// Opens and walks answered before answer anew once another connection (another process, or
// here a thread with a connection of its own) has changed the key.
TEST(RegistryProcesses, OpensAndWalksSeeWhatAnotherConnectionChanged)
{
    const std::u16string path = u"Software\\Processes\\Seen";
    auto elsewhere = [](auto change)
    {
        std::thread other(change);
        other.join();
    };
    {
        Key key;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, path, key), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(key.Get(), u"Round", 1), ERROR_SUCCESS);
    }
    for (int round = 0; round < 2; ++round)
    {
        Key key;
        ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, path, key, KEY_READ), ERROR_SUCCESS);
        EXPECT_EQ(Get(key.Get(), u"Round"), std::string("\x01\0\0\0", 4));
    }

    // Each twice: the second open is answered from what the first one read, found or missing.
    elsewhere([&] { EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str()), ERROR_SUCCESS); });
    for (int round = 0; round < 2; ++round)
    {
        Key gone;
        EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, path, gone, KEY_READ), ERROR_FILE_NOT_FOUND) << "round " << round;
    }

    elsewhere(
        [&]
        {
            Key again;
            ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, path, again), ERROR_SUCCESS);
            ASSERT_EQ(SetDword(again.Get(), u"Round", 2), ERROR_SUCCESS);
        });
    Key made;
    for (int round = 0; round < 2; ++round)
    {
        made.Close();
        ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, path, made, KEY_READ), ERROR_SUCCESS) << "round " << round;
        EXPECT_EQ(Get(made.Get(), u"Round"), std::string("\x02\0\0\0", 4)) << "the new key, not the deleted one";
    }

    // A walk whose next entries were read with the ones before: "f" would follow "d".
    for (const char16_t* name : {u"b", u"d", u"f", u"h"})
    {
        Key child;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, path + u"\\" + name, child), ERROR_SUCCESS) << rxtest::Shown(name);
    }
    auto at = [&](DWORD index) -> std::u16string
    {
        WCHAR name[8];
        DWORD size = 8;
        LSTATUS rc = RegEnumKeyExW(made.Get(), index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return u"(end)";
        EXPECT_EQ(rc, ERROR_SUCCESS);
        return std::u16string(name, size);
    };
    EXPECT_EQ(at(0), u"b");
    EXPECT_EQ(at(1), u"d");
    elsewhere(
        [&]
        {
            Key added;
            ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, path + u"\\c", added), ERROR_SUCCESS);
            ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, (path + u"\\h").c_str()), ERROR_SUCCESS);
        });
    EXPECT_EQ(at(2), u"d");
    EXPECT_EQ(at(3), u"f");
    EXPECT_EQ(at(4), u"(end)");
}
} // namespace
