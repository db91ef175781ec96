// New identifiers: lengths, conflicts, attempts and the failures of COM.
#include "IdGenerator.h"

#include "RX_ResultCodes.h"

#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include "winsim/unique_handle.h"

#include <thread>

namespace
{
using RX::Utility::IdGenerator;
using RX::Utility::IsConflict;
using RX::Utility::NoCheck;

// Answers with `taken` and counts the candidates it saw.
class Counting : public IsConflict
{
public:
    explicit Counting(bool taken) : m_taken(taken) {}
    bool operator()(const std::u16string& candidate) const override
    {
        ++calls;
        last = candidate;
        return m_taken;
    }
    mutable int calls = 0;
    mutable std::u16string last;

private:
    bool m_taken;
};

bool IsHex(const std::u16string& text)
{
    return text.find_first_not_of(u"0123456789ABCDEF") == std::u16string::npos;
}

void SetFault(DWORD code)
{
    winsim::UniqueKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\Faults", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              key.Out(), nullptr),
              0);
    RegSetValueExW(key.Get(), u"CoCreateGuid", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&code), sizeof code);
}

TEST(IdGenerator, LengthsAttemptsAndConflicts)
{
    struct Case
    {
        const char* name;
        DWORD length;
        bool taken;
        DWORD attempts;
        HRESULT result;
        size_t size;
        int draws;
    };
    const Case cases[] = {
        {"first eight digits", 8, false, 1, RX::Result::kSuccess, 8, 1},
        {"length 0 is all", 0, false, 1, RX::Result::kSuccess, 36, 1},
        {"length 36", 36, false, 1, RX::Result::kSuccess, 36, 1},
        {"length above 36", 100, false, 1, RX::Result::kSuccess, 36, 1},
        {"every attempt taken", 0, true, 3, RX::Result::kNoFreeIdentifier, 0, 3},
        {"0 attempts draw once", 0, true, 0, RX::Result::kNoFreeIdentifier, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Counting conflict(c.taken);
        std::u16string out = u"old";
        EXPECT_EQ(IdGenerator(out, c.length, conflict, c.attempts), c.result);
        EXPECT_EQ(out.size(), c.size);
        EXPECT_EQ(conflict.calls, c.draws);
        if (c.result == RX::Result::kSuccess)
        {
            EXPECT_EQ(out, conflict.last);
        }
    }
    std::u16string full;
    ASSERT_EQ(IdGenerator(full, 0, NoCheck(), 1), RX::Result::kSuccess);
    ASSERT_EQ(full.size(), 36u);
    for (size_t dash : {8u, 13u, 18u, 23u})
        EXPECT_EQ(full[dash], u'-') << dash;
    EXPECT_TRUE(IsHex(full.substr(0, 8) + full.substr(9, 4) + full.substr(14, 4) + full.substr(19, 4) +
                      full.substr(24)));
}

TEST(IdGenerator, ComFailuresLeaveTheOutputAlone)
{
    std::thread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        std::u16string out = u"kept";
        EXPECT_EQ(IdGenerator(out, 0, NoCheck(), 1), RPC_E_CHANGED_MODE);
        EXPECT_EQ(out, u"kept");
        CoUninitialize();
    }).join();

    SetFault(static_cast<DWORD>(E_FAIL));
    std::u16string out = u"kept";
    EXPECT_EQ(IdGenerator(out, 0, NoCheck(), 3), E_FAIL);
    EXPECT_EQ(out, u"kept");
    SetFault(0);
}
} // namespace
