// Enumerating subkeys and values: the order and the end at every size, the buffer-size
// answers, keys that change between steps, several handles walking one key, and names that
// only Unicode case mapping or exact storage of units can tell apart.
#include "registry_test_support.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace rxtest;

std::u16string Numbered(const char16_t* prefix, int i)
{
    std::u16string name(prefix);
    for (char c : std::to_string(i))
        name += static_cast<char16_t>(c);
    return name;
}

// Subkeys created in an order unlike the sorted one and in mixed case; values likewise.
struct Filled
{
    std::vector<std::u16string> sortedSubkeys;
    std::vector<std::u16string> valuesInOrder;
};

Filled Fill(HKEY key, int count)
{
    Filled f;
    for (int i = count - 1; i >= 0; --i)
    {
        std::u16string name = Numbered(i % 2 ? u"k" : u"K", i);
        Key child;
        EXPECT_EQ(RegCreateKeyExW(key, name.c_str(), 0, nullptr, 0, KEY_READ, nullptr, child.Out(), nullptr),
                  ERROR_SUCCESS);
        f.sortedSubkeys.push_back(name);
        std::u16string value = Numbered(i % 3 ? u"v" : u"V", (i * 7919) % (count + 1));
        EXPECT_EQ(SetDword(key, value, static_cast<DWORD>(i)), ERROR_SUCCESS);
        f.valuesInOrder.push_back(value);
    }
    std::sort(f.sortedSubkeys.begin(), f.sortedSubkeys.end(),
              [](const std::u16string& a, const std::u16string& b)
              {
                  std::u16string x(a), y(b);
                  for (auto* s : {&x, &y})
                      for (auto& c : *s)
                          c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
                  return x < y;
              });
    return f;
}

TEST(RegistryEnumeration, OrderEndAndSizesAtEverySize)
{
    for (int count : {0, 1, 3, 1000})
    {
        SCOPED_TRACE(count);
        Key key;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, Numbered(u"Software\\EnumSizes\\", count), key), ERROR_SUCCESS);
        Filled f = Fill(key.Get(), count);
        EXPECT_EQ(SubkeyNames(key.Get()), f.sortedSubkeys);
        EXPECT_EQ(ValueNames(key.Get()), f.valuesInOrder);

        WCHAR name[32];
        DWORD size = 32;
        EXPECT_EQ(RegEnumKeyExW(key.Get(), count, name, &size, nullptr, nullptr, nullptr, nullptr),
                  ERROR_NO_MORE_ITEMS);
        size = 32;
        EXPECT_EQ(RegEnumValueW(key.Get(), count, name, &size, nullptr, nullptr, nullptr, nullptr),
                  ERROR_NO_MORE_ITEMS);
        if (count == 0)
            continue;

        // A data buffer too small: the name, its length and the type still come back, with
        // the size the data needs; the same index then succeeds with room enough.
        DWORD last = count - 1, type = 0, value = 0;
        BYTE small[2];
        size = 32;
        DWORD dataSize = sizeof small;
        EXPECT_EQ(RegEnumValueW(key.Get(), last, name, &size, nullptr, &type, small, &dataSize),
                  ERROR_MORE_DATA);
        EXPECT_EQ(std::u16string(name, size), f.valuesInOrder[last]);
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(dataSize, 4u);
        size = 32;
        dataSize = sizeof value;
        EXPECT_EQ(RegEnumValueW(key.Get(), last, name, &size, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                &dataSize),
                  ERROR_SUCCESS);
        EXPECT_EQ(value, 0u); // the last value made was for i = 0

        // Jumping about gives each index's entry, and the key's information agrees.
        for (DWORD index : {last, 0u, last / 2, std::min(last / 2 + 1, last), last / 2})
        {
            size = 32;
            ASSERT_EQ(RegEnumKeyExW(key.Get(), index, name, &size, nullptr, nullptr, nullptr, nullptr),
                      ERROR_SUCCESS);
            EXPECT_EQ(std::u16string(name, size), f.sortedSubkeys[index]) << index;
        }
        DWORD subkeys = 0, values = 0, maxSubkey = 0, maxName = 0;
        ASSERT_EQ(RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr,
                                   &values, &maxName, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(subkeys, static_cast<DWORD>(count));
        EXPECT_EQ(values, static_cast<DWORD>(f.valuesInOrder.size()));
        EXPECT_EQ(maxSubkey, Numbered(u"k", count - 1).size());
    }
}

// The name at `index` through `key`, or the error.
std::u16string SubkeyAt(HKEY key, DWORD index)
{
    WCHAR name[32];
    DWORD size = 32;
    LSTATUS rc = RegEnumKeyExW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    return rc == ERROR_SUCCESS ? std::u16string(name, size) : u"error " + Numbered(u"", rc);
}

std::u16string ValueAt(HKEY key, DWORD index)
{
    WCHAR name[32];
    DWORD size = 32;
    LSTATUS rc = RegEnumValueW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    return rc == ERROR_SUCCESS ? std::u16string(name, size) : u"error " + Numbered(u"", rc);
}

TEST(RegistryEnumeration, AKeyChangedBetweenStepsIsWalkedAsItIsNow)
{
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\EnumChanged", key), ERROR_SUCCESS);
    for (const char16_t* name : {u"b", u"d", u"f"})
    {
        Key child;
        ASSERT_EQ(Create(key.Get(), name, child), ERROR_SUCCESS) << rxtest::Shown(name);
    }
    EXPECT_EQ(SubkeyAt(key.Get(), 0), u"b");
    EXPECT_EQ(SubkeyAt(key.Get(), 1), u"d");
    {
        Key added; // sorts before the walk's position: index 2 is now "d" again
        ASSERT_EQ(Create(key.Get(), u"a", added), ERROR_SUCCESS);
    }
    EXPECT_EQ(SubkeyAt(key.Get(), 2), u"d");
    EXPECT_EQ(SubkeyAt(key.Get(), 3), u"f");
    ASSERT_EQ(RegDeleteKeyW(key.Get(), u"f"), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyAt(key.Get(), 3), u"error 259");
    // Renamed by case: deleted and made again as "D", at the same index.
    ASSERT_EQ(RegDeleteKeyW(key.Get(), u"d"), ERROR_SUCCESS);
    {
        Key renamed;
        ASSERT_EQ(Create(key.Get(), u"D", renamed), ERROR_SUCCESS);
    }
    EXPECT_EQ(SubkeyAt(key.Get(), 2), u"D");
    EXPECT_EQ(SubkeyAt(key.Get(), 3), u"error 259");

    // Values: one deleted behind the walk moves the rest down by one.
    for (const char16_t* name : {u"one", u"two", u"three"})
        ASSERT_EQ(SetDword(key.Get(), name, 1), ERROR_SUCCESS) << rxtest::Shown(name);
    EXPECT_EQ(ValueAt(key.Get(), 0), u"one");
    EXPECT_EQ(ValueAt(key.Get(), 1), u"two");
    ASSERT_EQ(RegDeleteValueW(key.Get(), u"ONE"), ERROR_SUCCESS);
    EXPECT_EQ(ValueAt(key.Get(), 2), u"error 259");
    EXPECT_EQ(ValueAt(key.Get(), 1), u"three");
    ASSERT_EQ(SetDword(key.Get(), u"Four", 4), ERROR_SUCCESS);
    EXPECT_EQ(ValueAt(key.Get(), 2), u"Four");

    // A key deleted under the walk.
    Key doomed;
    ASSERT_EQ(Create(key.Get(), u"Doomed", doomed), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(doomed.Get(), u"x", 1), ERROR_SUCCESS);
    EXPECT_EQ(ValueAt(doomed.Get(), 0), u"x");
    ASSERT_EQ(RegDeleteKeyW(key.Get(), u"Doomed"), ERROR_SUCCESS);
    EXPECT_EQ(ValueAt(doomed.Get(), 1), u"error 1018");
    EXPECT_EQ(SubkeyAt(doomed.Get(), 0), u"error 1018");
}

TEST(RegistryEnumeration, HandlesWalkOneKeyEachAtItsOwnPlace)
{
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\EnumTwoHandles", key), ERROR_SUCCESS);
    Filled f = Fill(key.Get(), 50);
    Key other;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"Software\\EnumTwoHandles", other), ERROR_SUCCESS);
    std::vector<std::u16string> first, second, values;
    for (DWORD i = 0; i < 50; ++i)
    {
        first.push_back(SubkeyAt(key.Get(), i));
        values.push_back(ValueAt(key.Get(), i));
        if (i % 2 == 0) // the second walks at half the speed
            second.push_back(SubkeyAt(other.Get(), i / 2));
    }
    for (DWORD i = 25; i < 50; ++i)
        second.push_back(SubkeyAt(other.Get(), i));
    EXPECT_EQ(first, f.sortedSubkeys);
    EXPECT_EQ(second, f.sortedSubkeys);
    EXPECT_EQ(values, f.valuesInOrder);
}

TEST(RegistryEnumeration, NamesCompareThroughUnicodeCaseMapping)
{
    struct Case
    {
        std::u16string created, opened;
    };
    const Case cases[] = {
        {u"яблоко", u"ЯБЛОКО"},     // Cyrillic
        {u"σίγμα", u"ΣΊΓΜΑ"},       // Greek with tonos
        {u"ÿ", u"Ÿ"},               // Latin-1 letter whose uppercase lies outside Latin-1
        {u"ｆｕｌｌ", u"ＦＵＬＬ"}, // fullwidth
        {u"ǆ", u"Ǆ"},               // a digraph
    };
    Key base;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\EnumUnicodeCase", base), ERROR_SUCCESS);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        Key created, opened;
        DWORD disposition = 0;
        ASSERT_EQ(Create(base.Get(), c.created, created), ERROR_SUCCESS);
        ASSERT_EQ(Create(base.Get(), c.opened, opened, KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
        ASSERT_EQ(SetDword(base.Get(), c.created, 1), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(base.Get(), c.opened, 2), ERROR_SUCCESS);
    }
    EXPECT_EQ(SubkeyNames(base.Get()).size(), std::size(cases));
    EXPECT_EQ(ValueNames(base.Get()).size(), std::size(cases));
    // The German sharp s has no one-letter uppercase: "ß" and "SS" stay apart.
    Key sharp, doubled;
    DWORD disposition = 0;
    ASSERT_EQ(Create(base.Get(), u"ß", sharp), ERROR_SUCCESS);
    ASSERT_EQ(Create(base.Get(), u"SS", doubled, KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
}

TEST(RegistryEnumeration, NamesOfAnyUnitsComeBackExactly)
{
    const std::u16string names[] = {
        std::u16string(u"hi") + char16_t(0xD800) + u"A", // a high surrogate without its low one
        std::u16string(1, char16_t(0xDC00)) + u"low",    // a low one alone
        std::u16string(u"end") + char16_t(0xDBFF),       // a high one at the end
        u"pair\U0001F600",                               // a proper pair
    };
    Key parent;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\EnumUnits\\Parent", parent), ERROR_SUCCESS);
    std::vector<std::u16string> made;
    for (const auto& name : names)
    {
        Key child;
        ASSERT_EQ(Create(parent.Get(), name, child), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(parent.Get(), name, 1), ERROR_SUCCESS);
        Key again;
        EXPECT_EQ(Open(parent.Get(), name, again), ERROR_SUCCESS);
        made.push_back(name);
    }
    auto subkeys = SubkeyNames(parent.Get());
    std::sort(subkeys.begin(), subkeys.end());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(subkeys, made);
    auto values = ValueNames(parent.Get());
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, made);

    // Lengths count UTF-16 units, as the buffers callers size from them do.
    DWORD maxSubkey = 0, maxName = 0;
    ASSERT_EQ(RegQueryInfoKeyW(parent.Get(), nullptr, nullptr, nullptr, nullptr, &maxSubkey, nullptr, nullptr,
                               &maxName, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(maxSubkey, 6u);
    EXPECT_EQ(maxName, 6u);

    // Each name is found again by what enumeration gave, so the parent can be emptied and deleted.
    for (const auto& name : SubkeyNames(parent.Get()))
        EXPECT_EQ(RegDeleteKeyW(parent.Get(), name.c_str()), ERROR_SUCCESS);
    for (const auto& name : ValueNames(parent.Get()))
        EXPECT_EQ(RegDeleteValueW(parent.Get(), name.c_str()), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\EnumUnits\\Parent"), ERROR_SUCCESS);
}
// Walks read ahead a bounded amount: values larger than that still come whole, each at its
// index, and the walk ends only after the last.
TEST(RegistryEnumeration, LargeValuesAreWalkedWholeToTheEnd)
{
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\EnumLarge", key), ERROR_SUCCESS);
    std::vector<std::string> written;
    for (int i = 0; i < 5; ++i)
    {
        written.push_back(std::string(40000 + i * 20000, static_cast<char>('a' + i)));
        ASSERT_EQ(SetBytes(key.Get(), Numbered(u"v", i), REG_BINARY, written.back()), ERROR_SUCCESS);
    }
    std::vector<std::string> walked;
    for (DWORD index = 0;; ++index)
    {
        WCHAR name[16];
        DWORD size = 16, type = 0, dataSize = 200000;
        std::string data(dataSize, '\0');
        LSTATUS rc = RegEnumValueW(key.Get(), index, name, &size, nullptr, &type,
                                   reinterpret_cast<BYTE*>(data.data()), &dataSize);
        if (rc != ERROR_SUCCESS)
        {
            EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
            break;
        }
        EXPECT_EQ(std::u16string(name, size), Numbered(u"v", static_cast<int>(index)));
        walked.push_back(data.substr(0, dataSize));
    }
    EXPECT_EQ(walked, written);
}
} // namespace
