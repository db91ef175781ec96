// The security of named mutexes and events: the descriptor an object is created with decides
// who may open it, and a second creator still learns that the object exists.
#include <gtest/gtest.h>

#include <errhandlingapi.h>
#include <sddl.h>
#include <synchapi.h>
#include <winbase.h>

#include "winsim/unique_handle.h"
#include "security_test_support.h"

#include <string>

using winsim::UniqueHandle;

namespace
{
// Security attributes holding the descriptor of an SDDL text, freed with the object.
class Attributes
{
public:
    explicit Attributes(const char16_t* sddl)
    {
        m_sa.nLength = sizeof m_sa;
        if (sddl)
        {
            EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                             &m_sa.lpSecurityDescriptor, nullptr));
        }
    }
    ~Attributes() { LocalFree(m_sa.lpSecurityDescriptor); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    SECURITY_ATTRIBUTES* Get() { return m_sa.lpSecurityDescriptor ? &m_sa : nullptr; }

private:
    SECURITY_ATTRIBUTES m_sa{};
};

HANDLE Create(bool mutex, SECURITY_ATTRIBUTES* sa, const char16_t* name)
{
    return mutex ? CreateMutexW(sa, FALSE, name) : CreateEventW(sa, TRUE, FALSE, name);
}

HANDLE Open(bool mutex, ACCESS_MASK access, const char16_t* name)
{
    return mutex ? OpenMutexW(access, FALSE, name) : OpenEventW(access, FALSE, name);
}
} // namespace

TEST(KernelNamedSecurity, TheCreatorsDescriptorDecidesWhoOpens)
{
    struct Case
    {
        const char* name;
        bool mutex;
        const char16_t* sddl; // null: the creator's default DACL
        DWORD openWait;       // another standard user's OpenXxxW(SYNCHRONIZE)
        DWORD openAll;        // the same with every right
        DWORD create;         // the same user's second CreateXxxW
    } cases[] = {
        {"default DACL, mutex", true, nullptr, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {"default DACL, event", false, nullptr, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {"everyone, every right", true, u"D:(A;;GA;;;WD)", ERROR_SUCCESS, ERROR_SUCCESS, ERROR_ALREADY_EXISTS},
        {"single-instance mutex: users may wait and query", true, u"D:(A;;0x00100001;;;BU)", ERROR_SUCCESS,
         ERROR_ACCESS_DENIED, ERROR_ALREADY_EXISTS},
        {"single-instance event: users may wait and set", false, u"D:(A;;0x00100002;;;BU)", ERROR_SUCCESS,
         ERROR_ACCESS_DENIED, ERROR_ALREADY_EXISTS},
        {"an empty DACL", true, u"D:", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string name = u"Global\\named-security-" + std::u16string(1, static_cast<char16_t>(u'a' + n++));
        Attributes sa(c.sddl);
        UniqueHandle object(Create(c.mutex, sa.Get(), name.c_str()));
        ASSERT_TRUE(object) << c.name;
        EXPECT_EQ(GetLastError(), 0u) << c.name;
        UniqueHandle own(Open(c.mutex, SYNCHRONIZE, name.c_str()));
        EXPECT_TRUE(own || c.sddl) << c.name << ": the creator opens what its default DACL protects";

        rxtest::ActAs visitor(u"visitor");
        ASSERT_TRUE(visitor.Ok());
        const ACCESS_MASK all = c.mutex ? MUTANT_ALL_ACCESS : EVENT_ALL_ACCESS;
        for (auto [access, expected] : {std::pair{ACCESS_MASK(SYNCHRONIZE), c.openWait}, std::pair{all, c.openAll}})
        {
            SetLastError(0);
            UniqueHandle opened(Open(c.mutex, access, name.c_str()));
            EXPECT_EQ(GetLastError(), expected) << c.name << ", access " << std::hex << access;
            EXPECT_EQ(bool(opened), expected == ERROR_SUCCESS) << c.name;
        }
        SetLastError(0);
        UniqueHandle second(Create(c.mutex, nullptr, name.c_str()));
        EXPECT_EQ(GetLastError(), c.create) << c.name;
        EXPECT_EQ(bool(second), c.create == ERROR_ALREADY_EXISTS) << c.name;
    }
}

TEST(KernelNamedSecurity, AMalformedDescriptorIsRefused)
{
    SECURITY_DESCRIPTOR bad{};
    bad.Revision = 7;
    SECURITY_ATTRIBUTES sa{sizeof sa, &bad, FALSE};
    SetLastError(0);
    EXPECT_EQ(CreateMutexW(&sa, FALSE, u"Global\\named-security-bad"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\named-security-bad"), nullptr) << "nothing was created";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
