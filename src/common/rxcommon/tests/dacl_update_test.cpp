// Rewriting DACLs: the order of the object keys, the ACE-type test, adding ACEs, and the
// rebuild and rewrite of DACLs read from and written to services of the test's machine.
#include "RX_DaclUpdate.h"
#include "RX_ResultCodes.h"

#include "object_security_support.h"

#include <gtest/gtest.h>

namespace
{
using namespace RX::AccessControl;
using namespace RX::Result;
using namespace object_security_test;

const char16_t* kSystem = u"S-1-5-18";
const char16_t* kAdmins = u"S-1-5-32-544";
const char16_t* kInteractive = u"S-1-5-4";
const BYTE kAllowed = ACCESS_ALLOWED_ACE_TYPE, kDenied = ACCESS_DENIED_ACE_TYPE;
const BYTE kCallbackAllowed = 9, kCallbackDenied = 10;

// System all rights, Administrators protected (no DELETE, no SERVICE_CHANGE_CONFIG), a
// denied DELETE for them, interactive users reading.
const char16_t* kProtected =
    u"D:(A;;0x000F01FF;;;SY)(A;;0x000E01FD;;;BA)(D;;0x00010000;;;BA)(A;;0x0002008D;;;IU)";
const std::vector<AceRow> kProtectedRows = {
    {kAllowed, 0xF01FF, kSystem},
    {kAllowed, 0xE01FD, kAdmins},
    {kDenied, 0x10000, kAdmins},
    {kAllowed, 0x2008D, kInteractive},
};

TEST(SecurityObjectKey, StrictWeakOrderWithoutCaseThenType)
{
    const std::vector<SecurityObjectKey> keys = {
        {u"a", 2},     {u"A", 1},     {u"B", 2},     {u"b", 2},     {u"_x", 2},
        {u"KvPfw", 2}, {u"kvpfw", 1}, {u"kvcfw", 2}, {u"kvlwf", 2}, {u"kvwfp", 2},
    };
    auto equivalent = [](const SecurityObjectKey& x, const SecurityObjectKey& y) { return !(x < y) && !(y < x); };
    for (const auto& x : keys)
    {
        EXPECT_FALSE(x < x);
        for (const auto& y : keys)
            for (const auto& z : keys)
            {
                if (x < y && y < z)
                {
                    EXPECT_TRUE(x < z);
                }
                if (equivalent(x, y) && equivalent(y, z))
                {
                    EXPECT_TRUE(equivalent(x, z));
                }
            }
    }

    // Names that differ only in case name one object; the type keeps objects apart.
    SecurityInfo info;
    for (const auto& key : keys)
        info.emplace(key, ArrayOfAce{});
    std::vector<std::pair<std::u16string, DWORD>> order;
    for (const auto& [key, aces] : info)
        order.emplace_back(key.GetName(), key.GetType());
    const std::vector<std::pair<std::u16string, DWORD>> expected = {
        {u"_x", 2},    {u"A", 1},     {u"a", 2},     {u"B", 2},     {u"kvcfw", 2},
        {u"kvlwf", 2}, {u"kvpfw", 1}, {u"KvPfw", 2}, {u"kvwfp", 2},
    };
    EXPECT_EQ(order, expected);
}

TEST(DaclUpdate, CheckAllowedAceType)
{
    struct Case
    {
        BYTE type;
        HRESULT result;
        bool allowed;
    } cases[] = {
        {ACCESS_ALLOWED_ACE_TYPE, kSuccess, true},          {ACCESS_DENIED_ACE_TYPE, kSuccess, false},
        {ACCESS_ALLOWED_OBJECT_ACE_TYPE, kSuccess, true},   {ACCESS_DENIED_OBJECT_ACE_TYPE, kSuccess, false},
        {SYSTEM_AUDIT_ACE_TYPE, kUnsupported, false},       {9 /* allowed callback */, kUnsupported, false},
    };
    for (const auto& c : cases)
    {
        bool allowed = !c.allowed;
        EXPECT_EQ(CheckAllowedAceType(c.type, &allowed), c.result) << int(c.type);
        EXPECT_EQ(allowed, c.allowed) << int(c.type);
    }
    EXPECT_EQ(CheckAllowedAceType(0, nullptr), kEmptyArgument);
}

TEST(DaclUpdate, AddAceToDacl)
{
    const GUID kGuid = {0x1234, 0x5678, 0x9abc, {1, 2, 3, 4, 5, 6, 7, 8}};
    struct Case
    {
        const char* name;
        bool allowed;
        BYTE flags;
        const GUID* objectType;
        HRESULT result;
        BYTE type; // of the ACE added
    } cases[] = {
        {"allowed", true, 0, nullptr, kSuccess, ACCESS_ALLOWED_ACE_TYPE},
        {"denied", false, 0, nullptr, kSuccess, ACCESS_DENIED_ACE_TYPE},
        {"GUID_NULL is no object type", true, 0, &GUID_NULL, kSuccess, ACCESS_ALLOWED_ACE_TYPE},
        {"allowed object ACE", true, INHERITED_ACE, &kGuid, kSuccess, ACCESS_ALLOWED_OBJECT_ACE_TYPE},
        {"denied object ACE", false, 0, &kGuid, kSuccess, ACCESS_DENIED_OBJECT_ACE_TYPE},
        {"flags Windows refuses", true, 0x80, nullptr, kFailed, 0},
    };
    for (const auto& c : cases)
    {
        ATL::CDacl dacl;
        EXPECT_EQ(AddAceToDacl(dacl, ATL::Sids::Admins(), c.allowed, 0x1F, c.flags, c.objectType, &GUID_NULL), c.result)
            << c.name;
        if (c.result != kSuccess)
        {
            EXPECT_EQ(dacl.GetAceCount(), 0u) << c.name;
            continue;
        }
        ASSERT_EQ(dacl.GetAceCount(), 1u) << c.name;
        ATL::CSid sid;
        ACCESS_MASK mask = 0;
        BYTE type = 0, flags = 0;
        GUID objectType = GUID_NULL, inherited = kGuid;
        dacl.GetAclEntry(0, &sid, &mask, &type, &flags, &objectType, &inherited);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
        EXPECT_EQ(mask, 0x1Fu) << c.name;
        EXPECT_TRUE(sid == ATL::Sids::Admins()) << c.name;
    }
}

TEST(DaclUpdate, UpdateAceInDaclOnServiceDacls)
{
    CreateTestService(u"DaclRebuild");
    const ATL::CSid admins = ATL::Sids::Admins(), interactive = ATL::Sids::Interactive();
    struct Case
    {
        const char* name;
        std::vector<BYTE> extra; // a raw ACE inserted as the second one
        ArrayOfAce wanted;
        HRESULT result;
        std::vector<AceRow> rows;
    };
    const Case cases[] = {
        {"the Administrators' mask opened, order kept",
         {},
         {{true, admins, 0xF01FF}},
         kSuccess,
         {{kAllowed, 0xF01FF, kSystem}, {kAllowed, 0xF01FF, kAdmins}, {kDenied, 0x10000, kAdmins},
          {kAllowed, 0x2008D, kInteractive}}},
        {"masks already wanted", {}, {{true, admins, 0xE01FD}, {false, admins, 0x10000}}, kNothingDone, kProtectedRows},
        {"no ACE of the SID", {}, {{true, ATL::Sids::World(), 1}}, kNothingFound, kProtectedRows},
        {"a denied entry changes only the denied ACE",
         {},
         {{false, admins, 0x20000}},
         kSuccess,
         {{kAllowed, 0xF01FF, kSystem}, {kAllowed, 0xE01FD, kAdmins}, {kDenied, 0x20000, kAdmins},
          {kAllowed, 0x2008D, kInteractive}}},
        {"the first of two entries counts",
         {},
         {{true, interactive, 0x20094}, {true, interactive, 1}},
         kSuccess,
         {{kAllowed, 0xF01FF, kSystem}, {kAllowed, 0xE01FD, kAdmins}, {kDenied, 0x10000, kAdmins},
          {kAllowed, 0x20094, kInteractive}}},
        {"an allowed callback ACE is kept in its place, its own SID's allowed ACE opened",
         CallbackAce(admins, 0xE01FD),
         {{true, admins, 0xF01FF}},
         kSuccess,
         {{kAllowed, 0xF01FF, kSystem}, {kCallbackAllowed, 0xE01FD, kAdmins}, {kAllowed, 0xF01FF, kAdmins},
          {kDenied, 0x10000, kAdmins}, {kAllowed, 0x2008D, kInteractive}}},
        {"a denied callback ACE is never widened by a denied entry of its SID",
         CallbackAce(admins, 0x10010, kCallbackDenied),
         {{false, admins, 0x20000}},
         kSuccess,
         {{kAllowed, 0xF01FF, kSystem}, {kCallbackDenied, 0x10010, kAdmins}, {kAllowed, 0xE01FD, kAdmins},
          {kDenied, 0x20000, kAdmins}, {kAllowed, 0x2008D, kInteractive}}},
        {"masks already wanted beside a callback ACE: nothing to write",
         CallbackAce(admins, 0x10010, kCallbackDenied),
         {{true, admins, 0xE01FD}},
         kNothingDone,
         {{kAllowed, 0xF01FF, kSystem}, {kCallbackDenied, 0x10010, kAdmins}, {kAllowed, 0xE01FD, kAdmins},
          {kDenied, 0x10000, kAdmins}, {kAllowed, 0x2008D, kInteractive}}},
        {"no wanted masks", {}, {}, kNothingFound, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetServiceDacl(u"DaclRebuild", kProtected, c.extra, 1);
        ATL::CDacl current;
        ASSERT_TRUE(ATL::AtlGetDacl(u"DaclRebuild", SE_SERVICE, &current));
        EXPECT_EQ(current.GetAceCount(), kProtectedRows.size() + (c.extra.empty() ? 0 : 1));
        ATL::CDacl updated;
        updated.AddAllowedAce(ATL::Sids::World(), 1); // the rebuild starts from nothing
        EXPECT_EQ(UpdateAceInDacl(current, c.wanted, updated), c.result);
        if (c.result != kNothingFound)
        {
            EXPECT_EQ(Rows(updated), c.rows);
        }
        if (!c.extra.empty() && c.result != kNothingFound)
        {
            void* ace = nullptr;
            ASSERT_TRUE(GetAce(const_cast<PACL>(updated.GetPACL()), 1, &ace));
            EXPECT_EQ(std::vector<BYTE>(static_cast<BYTE*>(ace), static_cast<BYTE*>(ace) + c.extra.size()), c.extra)
                << "kept by its bytes, application data included";
        }
    }
    ATL::CDacl empty, updated;
    empty.SetEmpty();
    EXPECT_EQ(UpdateAceInDacl(empty, {{true, admins, 1}}, updated), kNothingFound);
}

TEST(DaclUpdate, UpdateSecurityInfoOnServices)
{
    CreateTestService(u"SecFirst");
    CreateTestService(u"SecSecond");
    CreateTestService(u"SecThird");
    const ATL::CSid admins = ATL::Sids::Admins();
    const ArrayOfAce open = {{true, admins, 0xF01FF}}, asIs = {{true, admins, 0xE01FD}};
    const std::vector<AceRow> opened = {{kAllowed, 0xF01FF, kSystem}, {kAllowed, 0xF01FF, kAdmins},
                                        {kDenied, 0x10000, kAdmins}, {kAllowed, 0x2008D, kInteractive}};
    // The second service's DACL holds a callback ACE, which every rewrite keeps in its place.
    const std::vector<AceRow> withCallback = {kProtectedRows[0], {kCallbackDenied, 0xF01FF, kAdmins},
                                              kProtectedRows[1], kProtectedRows[2], kProtectedRows[3]};
    const std::vector<AceRow> openedWithCallback = {opened[0], withCallback[1], opened[1], opened[2], opened[3]};
    struct Case
    {
        const char* name;
        SecurityInfo info;
        HRESULT result;
        std::vector<AceRow> first, second, third; // the services' DACLs after the call
    };
    const Case cases[] = {
        {"every DACL written",
         {{{u"SecFirst", SE_SERVICE}, open}, {{u"SecThird", SE_SERVICE}, open}},
         kSuccess,
         opened,
         withCallback,
         opened},
        {"a DACL with a callback ACE is written with it",
         {{{u"SecFirst", SE_SERVICE}, open}, {{u"secsecond", SE_SERVICE}, open}},
         kSuccess,
         opened,
         openedWithCallback,
         kProtectedRows},
        {"every DACL as wanted already",
         {{{u"SecFirst", SE_SERVICE}, asIs}, {{u"SecSecond", SE_SERVICE}, asIs}},
         kNothingDone,
         kProtectedRows,
         withCallback,
         kProtectedRows},
        {"a missing service among others",
         {{{u"NoSuchService", SE_SERVICE}, open}, {{u"SecFirst", SE_SERVICE}, open}},
         kNothingDone,
         opened,
         withCallback,
         kProtectedRows},
        {"only a missing service",
         {{{u"NoSuchService", SE_SERVICE}, open}},
         kFailed,
         kProtectedRows,
         withCallback,
         kProtectedRows},
        {"nothing to change", {}, kNothingFound, kProtectedRows, withCallback, kProtectedRows},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetServiceDacl(u"SecFirst", kProtected);
        SetServiceDacl(u"SecSecond", kProtected, CallbackAce(admins, 0xF01FF, kCallbackDenied), 1);
        SetServiceDacl(u"SecThird", kProtected);
        EXPECT_EQ(UpdateSecurityInfo(c.info, 0), c.result);
        EXPECT_EQ(ServiceRows(u"SecFirst"), c.first);
        EXPECT_EQ(ServiceRows(u"SecSecond"), c.second);
        EXPECT_EQ(ServiceRows(u"SecThird"), c.third);
    }
}
} // namespace
