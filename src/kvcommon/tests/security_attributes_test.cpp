// The security attributes of each object type and the token helpers of the common library.
#include "KvComn_SecurityAttributes.h"

#include <sddl.h>

#include "test_accounts.h"
#include <winsim/unique_handle.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using KvCommon::AccessControl::SecurityAttributes;

struct Entry
{
    std::u16string sid;
    DWORD mask;
};

// The entries of the attributes' DACL, with their SIDs as text.
std::vector<Entry> Entries(const SECURITY_ATTRIBUTES& sa)
{
    std::vector<Entry> entries;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!sa.lpSecurityDescriptor ||
        !::GetSecurityDescriptorDacl(sa.lpSecurityDescriptor, &present, &dacl, &defaulted) || !dacl)
        return entries;
    for (DWORD i = 0; i < dacl->AceCount; ++i)
    {
        void* raw = nullptr;
        ::GetAce(dacl, i, &raw);
        auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(ace->Header.AceFlags, 0);
        LPWSTR text = nullptr;
        ::ConvertSidToStringSidW(&ace->SidStart, &text);
        entries.push_back({text, ace->Mask});
        ::LocalFree(text);
    }
    return entries;
}

TEST(SecurityAttributes, SevenEntriesPerType)
{
    const std::u16string trustees[7] = {u"S-1-5-32-544", u"S-1-5-32-547", u"S-1-5-18", u"S-1-5-11",
                                        u"S-1-5-32-545", u"S-1-5-4",      u"S-1-3-0"};
    struct Case
    {
        DWORD type;
        DWORD masks[7];
    };
    const Case cases[] = {
        {0, {0x0013013F, 0x0012002F, 0x0013013F, 0x00120029, 0x00120029, 0x00120029, 0x001F01FF}},
        {1, {0x001100C7, 0x00100087, 0x001100C7, 0x00100081, 0x00100081, 0x00100081, 0x001F01FF}},
        {2, {0x000101F7, 0x0000018D, 0x000001F5, 0x00000185, 0x00000185, 0x00000185, 0x000F01FF}},
        {4, {0x0001003F, 0x0000003F, 0x0001003F, 0x00020009, 0x00020009, 0x00020009, 0x000F003F}},
        {5, {0x00101FFB, 0x00101E92, 0x00101FFB, 0x00101410, 0x00101410, 0x00101410, 0x001F1FFF}},
        {6, {0x001000FB, 0x0010006A, 0x001000FB, 0x00100048, 0x00100048, 0x00100048, 0x001F03FB}},
        {9, {0x00100002, 0x00100002, 0x00100002, 0x00100002, 0x00100002, 0x00100002, 0x00100002}},
        {10, {0x001F0003, 0x001F0003, 0x001F0003, 0x001F0003, 0x001F0003, 0x001F0003, 0x001F0003}},
        {11, {0x00100001, 0x00100001, 0x00100001, 0x00100001, 0x00100001, 0x00100001, 0x00100001}},
        {12, {0x001F0001, 0x001F0001, 0x001F0001, 0x001F0001, 0x001F0001, 0x001F0001, 0x001F0001}},
    };
    for (const auto& c : cases)
    {
        for (bool inheritable : {false, true})
        {
            SecurityAttributes sa(c.type, inheritable);
            const SECURITY_ATTRIBUTES& windows = sa;
            EXPECT_EQ(windows.nLength, sizeof(SECURITY_ATTRIBUTES)) << c.type;
            EXPECT_EQ(windows.bInheritHandle, inheritable ? TRUE : FALSE) << c.type;
            SECURITY_DESCRIPTOR_CONTROL control = 0;
            DWORD revision = 0;
            ASSERT_TRUE(::GetSecurityDescriptorControl(windows.lpSecurityDescriptor, &control, &revision)) << c.type;
            EXPECT_EQ(control & (SE_SELF_RELATIVE | SE_DACL_PRESENT | SE_DACL_DEFAULTED),
                      SE_SELF_RELATIVE | SE_DACL_PRESENT)
                << c.type;
            auto entries = Entries(windows);
            ASSERT_EQ(entries.size(), 7u) << c.type;
            for (int i = 0; i < 7; ++i)
            {
                EXPECT_EQ(entries[i].sid, trustees[i]) << c.type << " entry " << i;
                EXPECT_EQ(entries[i].mask, c.masks[i]) << c.type << " entry " << i;
            }
        }
    }
}

TEST(SecurityAttributes, UnsupportedTypesGiveEmptyAttributes)
{
    for (DWORD type : {3u, 7u, 8u, 13u, 18u, 0xFFFFFFFFu})
    {
        SecurityAttributes sa(type, true);
        const SECURITY_ATTRIBUTES& windows = sa;
        EXPECT_EQ(windows.nLength, 0u) << type;
        EXPECT_EQ(windows.lpSecurityDescriptor, nullptr) << type;
        EXPECT_EQ(windows.bInheritHandle, FALSE) << type;
        EXPECT_EQ(sa.GetType(), type);
    }
}

TEST(SecurityAttributes, RegistryKeyAttributesLetUsersReadOnly)
{
    rxtest::AddUser(u"AttrPlain", u"S-1-5-21-1170312840-2704553190-4067325212-1201", {u"Users"});
    SecurityAttributes sa(KvCommon::AccessControl::ObjectType::RegistryKey, false);
    winsim::UniqueKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\AttrKey", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &sa,
                                key.Out(), nullptr),
              ERROR_SUCCESS);
    key.Close();
    rxtest::ActAs plain(u"AttrPlain");
    ASSERT_TRUE(plain.Ok());
    EXPECT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\AttrKey", 0, KEY_QUERY_VALUE, key.Out()), ERROR_SUCCESS);
    EXPECT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\AttrKey", 0, KEY_SET_VALUE, key.Out()), ERROR_ACCESS_DENIED);
}
} // namespace
