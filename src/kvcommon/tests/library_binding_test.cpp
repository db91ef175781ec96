// Loading libraries at run time and binding their entry points.
#include "KvComn_Library.h"

#include "testlib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
using KvCommon::Library::Base;
using KvCommon::Library::Wrapper;

// Three entry points of TestLib.dll; the one named by `second` may be missing.
class TestLibWrapper : public Wrapper
{
public:
    explicit TestLibWrapper(const char* second = "TestLib_Calls") : m_second(second) {}
    ~TestLibWrapper() override { UnInitializeLibrary(nullptr); }

    bool Bind(bool bind, DWORD* error) override
    {
        return BindExports(bind, {{"TestLib_Add", m_pfnAdd}, {m_second, m_pfnSecond}, {"TestLib_Calls", m_pfnCalls}},
                           error);
    }

    int (*m_pfnAdd)(int, int) = nullptr;
    int (*m_pfnSecond)() = nullptr;
    int (*m_pfnCalls)() = nullptr;

private:
    const char* m_second;
};

INT_PTR NotAnExport()
{
    return 0;
}

TEST(LibraryBase, LoadFreeAndResolve)
{
    auto path = rxtest::InstallTestLib("BaseLib");
    DWORD error = 99;
    Base library;
    EXPECT_FALSE(library.Load(nullptr, false, &error));
    EXPECT_EQ(error, 160u);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.Free(&error));
    EXPECT_EQ(error, 6u);
    FARPROC address = nullptr;
    EXPECT_FALSE(library.GetProcAddress(&address, "TestLib_Add", &error));
    EXPECT_EQ(error, 6u);

    ASSERT_TRUE(library.Load(path.c_str(), false, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(library.Load(u"C:\\Nowhere\\Other.dll", false, &error));
    EXPECT_EQ(error, 5010u);
    EXPECT_TRUE(library.IsLoaded());

    int (*add)(int, int) = nullptr;
    EXPECT_TRUE(library.GetProcAddress(&add, "TestLib_Add", &error));
    ASSERT_NE(add, nullptr) << "the first module stays";
    EXPECT_EQ(add(20, 22), 42);
    EXPECT_TRUE(library.GetProcAddress(&add, u"TestLib_Add", &error)) << "wide name";
    EXPECT_EQ(error, 0u);

    address = &NotAnExport;
    EXPECT_FALSE(library.GetProcAddress(&address, "TestLib_Nothing", &error));
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(error, 127u);
    EXPECT_FALSE(library.GetProcAddress(nullptr, "TestLib_Add", &error));
    EXPECT_EQ(error, 160u);
    EXPECT_FALSE(library.GetProcAddress(&address, static_cast<LPCSTR>(nullptr), &error));
    EXPECT_EQ(error, 160u);
    EXPECT_FALSE(library.GetProcAddress(&address, static_cast<LPCWSTR>(nullptr), &error));
    EXPECT_EQ(error, 160u);

    EXPECT_TRUE(library.Free(&error));
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(library.IsLoaded());
}

TEST(LibraryBase, RetryOnInitializationFailure)
{
    auto path = rxtest::InstallTestLib("RetryLib");
    struct Case
    {
        const char* name;
        const char* failures;
        bool retry;
        bool loads;
        int failuresLeft;
    };
    const Case cases[] = {
        {"no retry", "1", false, false, 0},
        {"a few failures", "3", true, true, 0},
        {"ten retries then give up", "20", true, false, 9},
    };
    for (const auto& c : cases)
    {
        setenv(rxtest::kFailAttach, c.failures, 1);
        Base library;
        DWORD error = 99;
        EXPECT_EQ(library.Load(path.c_str(), c.retry, &error), c.loads) << c.name;
        EXPECT_EQ(error, c.loads ? 0u : 1114u) << c.name;
        EXPECT_EQ(std::atoi(std::getenv(rxtest::kFailAttach)), c.failuresLeft) << c.name;
    }
    setenv(rxtest::kFailAttach, "0", 1);
}

TEST(LibraryWrapper, BindsEveryEntryPointOrStaysUninitialised)
{
    auto path = rxtest::InstallTestLib("WrappedLib");
    DWORD error = 99;
    TestLibWrapper whole;
    EXPECT_FALSE(whole.UnInitializeLibrary(&error));
    EXPECT_EQ(error, 6u);
    ASSERT_TRUE(whole.InitializeLibrary(path.c_str(), false, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(whole.IsInitialized());
    EXPECT_EQ(whole.m_pfnAdd(1, 2), 3);
    EXPECT_FALSE(whole.InitializeLibrary(path.c_str(), false, &error));
    EXPECT_EQ(error, 5010u);
    EXPECT_TRUE(whole.IsInitialized()) << "unchanged";

    EXPECT_TRUE(whole.UnInitializeLibrary(&error));
    EXPECT_FALSE(whole.IsInitialized());
    EXPECT_FALSE(whole.IsLoaded());
    EXPECT_EQ(whole.m_pfnAdd, nullptr);
    EXPECT_EQ(whole.m_pfnSecond, nullptr);
    EXPECT_EQ(whole.m_pfnCalls, nullptr);
}

TEST(LibraryWrapper, OneMissingNameBindsTheOthersAndKeepsItsError)
{
    auto path = rxtest::InstallTestLib("PartlyLib");
    DWORD error = 99;
    TestLibWrapper partly("TestLib_Missing");
    EXPECT_FALSE(partly.InitializeLibrary(path.c_str(), false, &error));
    EXPECT_EQ(error, 127u);
    EXPECT_FALSE(partly.IsInitialized());
    EXPECT_NE(partly.m_pfnAdd, nullptr);
    EXPECT_EQ(partly.m_pfnSecond, nullptr);
    EXPECT_NE(partly.m_pfnCalls, nullptr);
    EXPECT_TRUE(partly.IsLoaded()) << "loaded until destroyed";
    EXPECT_FALSE(partly.InitializeLibrary(path.c_str(), false, &error));
    EXPECT_EQ(error, 5010u);
    EXPECT_FALSE(partly.UnInitializeLibrary(&error));
    EXPECT_EQ(error, 6u);
}

TEST(LibraryWrapper, DefaultBindLeavesTheWrapperUninitialised)
{
    Wrapper plain;
    DWORD error = 99;
    EXPECT_TRUE(plain.InitializeLibrary(u"kernel32.dll", false, &error));
    EXPECT_TRUE(plain.IsLoaded());
    EXPECT_FALSE(plain.IsInitialized());
}
} // namespace
