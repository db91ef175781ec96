// COM apartments per thread, GUID generation and the braced text form.
#include "registry_test_support.h"

#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <thread>

namespace
{
// While set, every allocation on this thread fails as a machine without memory would.
thread_local bool t_allocationsFail = false;

void* Allocate(std::size_t size)
{
    if (t_allocationsFail)
        return nullptr;
    return std::malloc(size ? size : 1);
}
} // namespace

// The test program's allocator, so that a test can make allocations fail; every form of new and
// delete is replaced so that each pair matches.
void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace
{
TEST(ComApartment, CountsEntriesAndKeepsTheModel)
{
    std::thread([] {
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        // Left entirely: the thread may choose again.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoInitialize(nullptr), RPC_E_CHANGED_MODE);
        CoUninitialize();
        CoUninitialize(); // one too many is ignored
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
        int reserved = 0;
        EXPECT_EQ(CoInitialize(&reserved), E_INVALIDARG);
        EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
    }).join();
    // Another thread starts fresh.
    std::thread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
}

TEST(ComGuid, NewGuidsAreRandomVersion4)
{
    std::set<std::u16string> seen;
    for (int i = 0; i < 64; ++i)
    {
        GUID guid{};
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        EXPECT_EQ(guid.Data3 >> 12, 4);
        EXPECT_EQ(guid.Data4[0] >> 6, 2);
        WCHAR text[39];
        ASSERT_EQ(StringFromGUID2(guid, text, 39), 39);
        EXPECT_TRUE(seen.insert(text).second);
    }
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(ComGuid, TextRoundTrips)
{
    const GUID guid = {0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
    WCHAR text[50] = {};
    EXPECT_EQ(StringFromGUID2(guid, text, 38), 0);
    ASSERT_EQ(StringFromGUID2(guid, text, 50), 39);
    EXPECT_EQ(std::u16string(text), u"{A520A1A4-1780-4FF6-BD18-167343C5AF16}");

    // Malformed text leaves the fields read before the malformed one in the output, and the
    // others as the caller had them.
    const GUID before = {1, 2, 3, {4}};
    struct Case
    {
        const char* name;
        const char16_t* text;
        HRESULT result;
        GUID output;
    };
    const Case cases[] = {
        {"upper case", u"{A520A1A4-1780-4FF6-BD18-167343C5AF16}", NOERROR, guid},
        {"lower case", u"{a520a1a4-1780-4ff6-bd18-167343c5af16}", NOERROR, guid},
        {"without braces", u"A520A1A4-1780-4FF6-BD18-167343C5AF16", CO_E_CLASSSTRING, before},
        {"empty", u"", CO_E_CLASSSTRING, before},
        {"cut short", u"{A520A1A4-1780-4FF6-BD18-167343C5AF1", CO_E_CLASSSTRING,
         {0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0}}},
        {"text after the brace", u"{A520A1A4-1780-4FF6-BD18-167343C5AF16}x", CO_E_CLASSSTRING, guid},
        {"dash misplaced", u"{A520A1A41-780-4FF6-BD18-167343C5AF16}", CO_E_CLASSSTRING, {0xA520A1A4, 2, 3, {4}}},
        {"not hexadecimal", u"{G520A1A4-1780-4FF6-BD18-167343C5AF16}", CO_E_CLASSSTRING, before},
        {"malformed in Data4", u"{A520A1A4-1780-4FF6-BD18-1673X3C5AF16}", CO_E_CLASSSTRING,
         {0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0, 0, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        GUID parsed = before;
        EXPECT_EQ(CLSIDFromString(c.text, &parsed), c.result) << c.name;
        EXPECT_TRUE(parsed == c.output) << c.name;
    }
    GUID parsed = guid;
    EXPECT_EQ(CLSIDFromString(nullptr, &parsed), NOERROR);
    EXPECT_TRUE(parsed == GUID_NULL);
    EXPECT_EQ(CLSIDFromString(text, nullptr), E_INVALIDARG);
}

TEST(ComGuid, MachineSettingMakesGenerationFail)
{
    rxtest::Key key;
    ASSERT_EQ(rxtest::Create(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\Faults", key, KEY_SET_VALUE), 0);
    ASSERT_EQ(rxtest::SetDword(key.Get(), u"CoCreateGuid", static_cast<DWORD>(E_OUTOFMEMORY)), 0);
    GUID guid = GUID_NULL;
    EXPECT_EQ(CoCreateGuid(&guid), E_OUTOFMEMORY);
    EXPECT_TRUE(guid == GUID_NULL);
    RegDeleteValueW(key.Get(), u"CoCreateGuid");
    EXPECT_EQ(CoCreateGuid(&guid), S_OK);
}

TEST(ComGuid, AllocationFailureAnswersOutOfMemory)
{
    struct FailingAllocations
    {
        FailingAllocations() { t_allocationsFail = true; }
        ~FailingAllocations() { t_allocationsFail = false; }
    };
    GUID guid = GUID_NULL;
    HRESULT result = S_OK;
    {
        FailingAllocations failing;
        result = CoCreateGuid(&guid);
    }
    EXPECT_EQ(result, E_OUTOFMEMORY);
    EXPECT_TRUE(guid == GUID_NULL);
}
} // namespace
