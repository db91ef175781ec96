// The machine's settings read through the registry.
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include "core/settings.h"

namespace
{
using namespace rxtest;
namespace settings = winsim::settings;

TEST(Settings, ReadsTypedValuesUnderWinSim)
{
    Key key, sub;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\SettingsTest", key), ERROR_SUCCESS);
    ASSERT_EQ(Create(key.Get(), u"Nested", sub), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.Get(), u"Rate", 10), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key.Get(), u"Name", u"first"), ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(key.Get(), u"List", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"x\0yz\0\0", 6))),
              ERROR_SUCCESS);
    ASSERT_EQ(SetBytes(key.Get(), u"Short", REG_DWORD, "\x01\x02"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(sub.Get(), u"Deep", 3), ERROR_SUCCESS);

    EXPECT_EQ(settings::Dword(u"SettingsTest", u"rate"), 10u);
    EXPECT_EQ(settings::Dword(u"SettingsTest\\Nested", u"Deep"), 3u);
    EXPECT_EQ(settings::Dword(u"SettingsTest", u"Name"), std::nullopt);  // wrong type
    EXPECT_EQ(settings::Dword(u"SettingsTest", u"Short"), std::nullopt); // wrong size
    EXPECT_EQ(settings::Dword(u"SettingsTest", u"Missing"), std::nullopt);
    EXPECT_EQ(settings::Dword(u"NoSuchKey", u"Rate"), std::nullopt);
    EXPECT_EQ(settings::String(u"SettingsTest", u"Name"), std::u16string(u"first"));
    EXPECT_EQ(settings::String(u"SettingsTest", u"Rate"), std::nullopt);
    EXPECT_EQ(settings::MultiString(u"SettingsTest", u"List"), (std::vector<std::u16string>{u"x", u"yz"}));
    EXPECT_EQ(settings::Subkeys(u"SettingsTest"), std::vector<std::u16string>{u"Nested"});
    EXPECT_TRUE(settings::Subkeys(u"NoSuchKey").empty());
}

TEST(Settings, FaultSwitches)
{
    Key faults;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\Faults", faults), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(faults.Get(), u"On", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(faults.Get(), u"Off", 0), ERROR_SUCCESS);
    EXPECT_TRUE(settings::Fault(u"On"));
    EXPECT_FALSE(settings::Fault(u"Off"));
    EXPECT_FALSE(settings::Fault(u"Unset"));
}
} // namespace
