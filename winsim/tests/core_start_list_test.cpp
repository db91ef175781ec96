// The lists the layer's static initialisers fill at a program's start: nothing to build or
// destroy, registrations kept in order, and one too many ends the program instead of being lost.
#include "core/start_list.h"

#include <aclapi.h>

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace
{
using Hooks = winsim::StartList<int (*)(), 2>;
static_assert(std::is_trivially_destructible_v<Hooks>, "no exit-time destructor");

int One() { return 1; }
int Two() { return 2; }

TEST(StartList, KeepsItsRegistrationsInOrderAndEndsTheProgramAtOneTooMany)
{
    static constinit Hooks hooks{"test hooks"};
    hooks.Add(&One);
    hooks.Add(&Two);
    std::vector<int> called;
    for (auto hook : hooks)
        called.push_back(hook());
    EXPECT_EQ(called, (std::vector<int>{1, 2}));
    EXPECT_DEATH(hooks.Add(&One), "more than 2 test hooks registered");
}

// The type is the caller's: one that no kind of object registered, or no type at all, is an
// invalid parameter, never a read beyond the handlers.
TEST(NamedSecurity, OneOfAnUnregisteredTypeIsAnInvalidParameter)
{
    for (int type : {0, static_cast<int>(SE_PRINTER), static_cast<int>(SE_REGISTRY_WOW64_64KEY) + 1, 1000, -1})
    {
        PSECURITY_DESCRIPTOR sd = nullptr;
        EXPECT_EQ(GetNamedSecurityInfoW(u"C:\\", static_cast<SE_OBJECT_TYPE>(type), DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, nullptr, nullptr, &sd),
                  static_cast<DWORD>(ERROR_INVALID_PARAMETER))
            << type;
        EXPECT_EQ(sd, nullptr);
        char16_t name[] = u"C:\\";
        EXPECT_EQ(SetNamedSecurityInfoW(name, static_cast<SE_OBJECT_TYPE>(type), DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, nullptr, nullptr),
                  static_cast<DWORD>(ERROR_INVALID_PARAMETER))
            << type;
    }
}
} // namespace
