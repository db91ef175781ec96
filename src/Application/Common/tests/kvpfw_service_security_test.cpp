// Which firewall objects the protection covers, with which masks, in which order, and under
// which mutex.
#include "KvPfwServiceSecurity.h"

#include "KvComn_Platform.h"
#include "RX_ResultCodes.h"
#include "os_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using RX::AccessControl::SecurityInfo;

struct Entry
{
    std::string name;
    DWORD type;
    DWORD mask;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << e.name << "/" << e.type << "/0x" << std::hex << e.mask << std::dec;
}

// The map in iteration order; every object must want exactly the Administrators' allowed ACE.
std::vector<Entry> Entries(const SecurityInfo& info)
{
    std::vector<Entry> entries;
    for (const auto& [key, aces] : info)
    {
        EXPECT_EQ(aces.size(), 1u);
        if (aces.size() != 1)
            continue;
        EXPECT_TRUE(aces[0].bAllowed);
        EXPECT_TRUE(aces[0].sid == ATL::Sids::Admins());
        entries.push_back({std::string(key.GetName().begin(), key.GetName().end()), key.GetType(),
                           aces[0].dwAccessMask});
    }
    return entries;
}

std::vector<Entry> WithMask(const std::vector<const char*>& names, DWORD mask)
{
    std::vector<Entry> entries;
    for (const char* name : names)
        entries.push_back({name, 2, mask});
    return entries;
}

template <typename Security>
void ExpectTables(const std::vector<const char*>& names)
{
    Security security;
    EXPECT_EQ(security.GetMutexName(), u"RX_MUTEXNAME_SERVICE_SECURITY_KVPFW");
    SecurityInfo info;
    info[RX::AccessControl::SecurityObjectKey(u"Stale", 1)] = {};
    EXPECT_EQ(security.GetUpdateSecurityInfoToEnable(info), RX::Result::kSuccess);
    EXPECT_EQ(Entries(info), WithMask(names, 0x000E01FD)) << "the stale entry is gone";
    EXPECT_EQ(security.GetUpdateSecurityInfoToDisable(info), RX::Result::kSuccess);
    EXPECT_EQ(Entries(info), WithMask(names, 0x000F01FF));
    EXPECT_EQ(0x000E01FDu ^ 0x000F01FFu, static_cast<DWORD>(DELETE | SERVICE_CHANGE_CONFIG));
}

TEST(KvPfwSecurity, ObjectsFromWindows6On)
{
    ASSERT_TRUE(KvCommon::Platform::CheckOsType(25)) << "the test machine runs Windows 10";
    // Names are ordered without case first: the service sorts between its two drivers.
    ExpectTables<CKvPfwServiceSecurity>({"kvlwf", "KvPfw", "kvwfp"});
    ExpectTables<CKvPfwDriverSecurity>({"kvlwf", "kvwfp"});
}

TEST(KvPfwSecurity, ObjectsBeforeWindows6)
{
    rxtest::ScopedOsVersion xp("XP", KvCommon::Platform::ForgetVersionData);
    ASSERT_TRUE(xp.Ok());
    ExpectTables<CKvPfwServiceSecurity>({"kvcfw", "KvPfw"});
    ExpectTables<CKvPfwDriverSecurity>({"kvcfw"});
}
} // namespace
