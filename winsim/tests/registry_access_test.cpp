// Access rights of registry handles and the security descriptors of keys.
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include "security/descriptor.h"

#include <cstring>

namespace
{
using namespace rxtest;

TEST(RegistryAccess, EachCallNeedsItsRight)
{
    Key setup;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\AccessRights\\Child", setup), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(setup.Get(), u"V", 1), ERROR_SUCCESS);
    const std::u16string path = u"Software\\AccessRights";
    {
        Key parent;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, path, parent), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(parent.Get(), u"V", 1), ERROR_SUCCESS);
    }

    enum Call
    {
        Query,
        Set,
        DeleteValue,
        EnumKeys,
        EnumValues,
        CreateSubkey,
    };
    auto run = [](HKEY key, Call call) -> LSTATUS
    {
        WCHAR name[64];
        DWORD size = 64, data = 0;
        Key sub;
        switch (call)
        {
        case Query:
            return RegQueryValueExW(key, u"V", nullptr, nullptr, nullptr, &data);
        case Set:
            return SetDword(key, u"W", 1);
        case DeleteValue:
            return RegDeleteValueW(key, u"Missing");
        case EnumKeys:
            return RegEnumKeyExW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
        case EnumValues:
            return RegEnumValueW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
        case CreateSubkey:
            return Create(key, u"New", sub);
        }
        return -1;
    };
    struct Case
    {
        const char* name;
        REGSAM sam;
        Call call;
        LSTATUS expected;
    };
    const Case cases[] = {
        {"query with KEY_QUERY_VALUE", KEY_QUERY_VALUE, Query, ERROR_SUCCESS},
        {"query with KEY_SET_VALUE", KEY_SET_VALUE, Query, ERROR_ACCESS_DENIED},
        {"set with KEY_SET_VALUE", KEY_SET_VALUE, Set, ERROR_SUCCESS},
        {"set with KEY_READ", KEY_READ, Set, ERROR_ACCESS_DENIED},
        {"delete value with KEY_QUERY_VALUE", KEY_QUERY_VALUE, DeleteValue, ERROR_ACCESS_DENIED},
        {"delete value with KEY_SET_VALUE", KEY_SET_VALUE, DeleteValue, ERROR_FILE_NOT_FOUND},
        {"enum keys with KEY_QUERY_VALUE", KEY_QUERY_VALUE, EnumKeys, ERROR_ACCESS_DENIED},
        {"enum keys with KEY_ENUMERATE_SUB_KEYS", KEY_ENUMERATE_SUB_KEYS, EnumKeys, ERROR_SUCCESS},
        {"enum values with KEY_ENUMERATE_SUB_KEYS", KEY_ENUMERATE_SUB_KEYS, EnumValues, ERROR_ACCESS_DENIED},
        {"enum values with KEY_QUERY_VALUE", KEY_QUERY_VALUE, EnumValues, ERROR_SUCCESS},
        {"create subkey with KEY_SET_VALUE", KEY_SET_VALUE, CreateSubkey, ERROR_ACCESS_DENIED},
        {"create subkey with KEY_CREATE_SUB_KEY", KEY_CREATE_SUB_KEY, CreateSubkey, ERROR_SUCCESS},
        {"query with GENERIC_READ", GENERIC_READ, Query, ERROR_SUCCESS},
        {"set with the 64-bit view flag", KEY_SET_VALUE | KEY_WOW64_64KEY, Set, ERROR_SUCCESS},
    };
    for (const auto& c : cases)
    {
        Key key;
        ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, path, key, c.sam), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(run(key.Get(), c.call), c.expected) << c.name;
    }
    // Opening an existing key needs no right on the parent handle.
    Key none, child;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, path, none, 0), ERROR_SUCCESS);
    EXPECT_EQ(Open(none.Get(), u"Child", child, KEY_QUERY_VALUE), ERROR_SUCCESS);
    EXPECT_EQ(Create(none.Get(), u"Child", child, KEY_QUERY_VALUE), ERROR_SUCCESS);
}

// A self-relative descriptor with an owner SID (S-1-5-18) and a DACL granting Everyone all
// key rights.
std::string SampleDescriptor()
{
    std::string sd(20, '\0');
    sd[0] = 1;
    WORD control = 0x8000 | 0x0004;
    std::memcpy(&sd[2], &control, 2);
    DWORD ownerOffset = 20, daclOffset = 32;
    std::memcpy(&sd[4], &ownerOffset, 4);
    std::memcpy(&sd[16], &daclOffset, 4);
    sd += std::string("\x01\x01\x00\x00\x00\x00\x00\x05\x12\x00\x00\x00", 12); // S-1-5-18
    sd += std::string("\x02\x00\x1c\x00\x01\x00\x00\x00", 8);                  // ACL, one entry
    sd += std::string("\x00\x00\x14\x00\x3f\x00\x0f\x00", 8);                  // allow KEY_ALL_ACCESS
    sd += std::string("\x01\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00", 12); // S-1-1-0
    return sd;
}

// The key's descriptor parts named by `info`, in self-relative form.
std::string KeySecurity(HKEY key, SECURITY_INFORMATION info)
{
    DWORD size = 0;
    if (RegGetKeySecurity(key, info, nullptr, &size) != ERROR_INSUFFICIENT_BUFFER)
        return {};
    std::string sd(size, '\0');
    if (RegGetKeySecurity(key, info, sd.data(), &size) != ERROR_SUCCESS)
        return {};
    return sd;
}

TEST(RegistryAccess, DescriptorOfTheAttributesIsStored)
{
    std::string sd = SampleDescriptor();
    SECURITY_ATTRIBUTES sa{sizeof sa, sd.data(), FALSE};
    Key key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\AccessSd", 0, nullptr, 0, KEY_ALL_ACCESS, &sa,
                              key.Out(), nullptr),
              ERROR_SUCCESS);

    winsim::security::Descriptor given;
    ASSERT_TRUE(winsim::security::ReadDescriptor(sd.data(), given));
    std::string read = KeySecurity(key.Get(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
    winsim::security::Descriptor stored;
    ASSERT_TRUE(winsim::security::ReadDescriptor(read.data(), stored));
    EXPECT_EQ(stored.owner, given.owner);
    EXPECT_EQ(stored.dacl, given.dacl);
    EXPECT_FALSE(stored.group); // not asked for

    // Only the DACL: no owner; the size protocol of a small buffer.
    DWORD size = 8;
    std::string small(8, '\0');
    EXPECT_EQ(RegGetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, small.data(), &size),
              ERROR_INSUFFICIENT_BUFFER);
    winsim::security::Descriptor daclOnly;
    ASSERT_TRUE(
        winsim::security::ReadDescriptor(KeySecurity(key.Get(), DACL_SECURITY_INFORMATION).data(), daclOnly));
    EXPECT_EQ(size, winsim::security::SelfRelative(daclOnly).size());
    EXPECT_FALSE(daclOnly.owner);
    EXPECT_EQ(daclOnly.dacl, given.dacl);

    // Replacing the owner keeps the DACL.
    std::string other = sd;
    other[20 + 8] = 0x13; // S-1-5-19
    winsim::security::Descriptor otherParts;
    ASSERT_TRUE(winsim::security::ReadDescriptor(other.data(), otherParts));
    ASSERT_EQ(RegSetKeySecurity(key.Get(), OWNER_SECURITY_INFORMATION, other.data()), ERROR_SUCCESS);
    read = KeySecurity(key.Get(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
    ASSERT_TRUE(winsim::security::ReadDescriptor(read.data(), stored));
    EXPECT_EQ(stored.owner, otherParts.owner);
    EXPECT_EQ(stored.dacl, given.dacl);
    size = static_cast<DWORD>(read.size());

    // Without the right to read or write the descriptor.
    Key plain;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\AccessSd", plain, KEY_QUERY_VALUE), ERROR_SUCCESS);
    EXPECT_EQ(RegGetKeySecurity(plain.Get(), DACL_SECURITY_INFORMATION, read.data(), &size),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetKeySecurity(plain.Get(), DACL_SECURITY_INFORMATION, sd.data()), ERROR_ACCESS_DENIED);

    std::string bad = sd;
    bad[0] = 7;
    SECURITY_ATTRIBUTES badSa{sizeof badSa, bad.data(), FALSE};
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\AccessSdBad", 0, nullptr, 0, KEY_ALL_ACCESS,
                              &badSa, key.Out(), nullptr),
              ERROR_INVALID_SECURITY_DESCR);
    Key absent;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\AccessSdBad", absent), ERROR_FILE_NOT_FOUND);
}
} // namespace
