// The byte array of the storage classes and the storage location.
#include "KvComn_ByteArray.h"
#include "KvComn_StorageKey.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using KvCommon::ByteArray;

TEST(ByteArray, OperationsAndTheirCodes)
{
    ByteArray a;
    DWORD error = 99;
    EXPECT_FALSE(a.Destroy(&error));
    EXPECT_EQ(error, ERROR_INVALID_HANDLE);
    EXPECT_FALSE(a.Create(0, &error));
    EXPECT_EQ(error, ERROR_BAD_ARGUMENTS);
    ASSERT_TRUE(a.Create(3, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.GetData()), 3), std::string(3, '\0'));
    EXPECT_FALSE(a.Create(3, &error));
    EXPECT_EQ(error, ERROR_OBJECT_ALREADY_EXISTS);
    EXPECT_FALSE(a.SetData("abcd", 4, &error));
    EXPECT_EQ(error, ERROR_BAD_ARGUMENTS);
    EXPECT_FALSE(a.SetData(nullptr, 3, &error));
    EXPECT_EQ(error, ERROR_INVALID_HANDLE);
    ASSERT_TRUE(a.SetData("abc", 3, nullptr));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.GetData()), 3), "abc");
    EXPECT_TRUE(a.Destroy(&error));
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetSize(), 0u);
}

TEST(ByteArray, Assign)
{
    ByteArray source, target, empty;
    ASSERT_TRUE(source.Create(2) && source.SetData("xy", 2));
    ASSERT_TRUE(target.Create(5));
    DWORD error = 99;
    ASSERT_TRUE(target.Assign(source, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(target.GetSize(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.GetData()), 2), "xy");
    EXPECT_NE(target.GetData(), source.GetData());

    // Assigning an array to itself keeps its data.
    error = 99;
    EXPECT_TRUE(target.Assign(target, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.GetData()), 2), "xy");

    EXPECT_FALSE(target.Assign(empty, &error));
    EXPECT_EQ(error, ERROR_INVALID_HANDLE);
    EXPECT_EQ(target.GetData(), nullptr);
}

TEST(StorageKey, LocationWords)
{
    KvCommon::Storage::Key registry(HKEY_LOCAL_MACHINE, u"Software\\A");
    EXPECT_EQ(registry.GetAccessType(), 0u);
    EXPECT_EQ(registry.GetRoot(), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(std::u16string(registry.GetSubPath()), u"Software\\A");
    ULONG_PTR first = 0, second = 0;
    registry.GetLocation(first, second);
    EXPECT_EQ(first, reinterpret_cast<ULONG_PTR>(HKEY_LOCAL_MACHINE));

    KvCommon::Storage::Key ini(u"C:\\Folder", u"file.ini");
    EXPECT_EQ(ini.GetAccessType(), 1u);
    EXPECT_EQ(std::u16string(ini.GetFolder()), u"C:\\Folder");
    EXPECT_EQ(std::u16string(ini.GetFileName()), u"file.ini");
}
} // namespace
