// Text to number and back with the ranges of Windows types.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace
{
struct ParseCase
{
    const char16_t* text;
    int radix;
    ULONG value;
    size_t consumed;
    int error;
};

TEST(CrtNumber, WcstoulHas32BitRange)
{
    const ParseCase cases[] = {
        {u"4294967295", 10, 0xFFFFFFFFu, 10, 0},
        {u"4294967296", 10, 0xFFFFFFFFu, 10, ERANGE},
        {u"99999999999999999999999", 10, 0xFFFFFFFFu, 23, ERANGE},
        {u"0x1F", 0, 31, 4, 0},
        {u"0X1f", 16, 31, 4, 0},
        {u"1F", 16, 31, 2, 0},
        {u"017", 0, 15, 3, 0},
        {u"0", 0, 0, 1, 0},
        {u"0x", 0, 0, 1, 0},
        {u"  \t7", 10, 7, 4, 0},
        {u"-1", 10, 0xFFFFFFFFu, 2, 0},
        {u"+12x", 10, 12, 3, 0},
        {u"", 10, 0, 0, 0},
        {u"x", 10, 0, 0, 0},
        {u"z", 36, 35, 1, 0},
        {u"12", 1, 0, 0, EINVAL},
        {u"12", 37, 0, 0, EINVAL},
    };
    for (const auto& c : cases)
    {
        char16_t* end = nullptr;
        errno = 0;
        EXPECT_EQ(wcstoul(c.text, &end, c.radix), c.value) << std::string(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << c.radix;
        EXPECT_EQ(errno, c.error) << c.radix;
    }
}

TEST(CrtNumber, SignedRanges)
{
    errno = 0;
    EXPECT_EQ(wcstol(u"-2147483648", nullptr, 10), INT32_MIN);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(wcstol(u"2147483648", nullptr, 10), INT32_MAX);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(wcstol(u"-2147483649", nullptr, 10), INT32_MIN);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(_wtoi(u" 42abc"), 42);
    EXPECT_EQ(_wtoi64(u"-9000000000"), -9000000000LL);
    EXPECT_EQ(_wcstoui64(u"0xFFFFFFFFFFFFFFFF", nullptr, 0), UINT64_MAX);
    errno = 0;
    EXPECT_EQ(_wcstoi64(u"9223372036854775808", nullptr, 10), INT64_MAX);
    EXPECT_EQ(errno, ERANGE);
}

struct ToTextCase
{
    const char* name;
    errno_t (*call)(char16_t*, size_t);
    errno_t result;
    std::u16string text;
};

TEST(CrtNumber, ToText)
{
    const ToTextCase cases[] = {
        {"decimal", [](char16_t* b, size_t n) { return _itow_s(-123, b, n, 10); }, 0, u"-123"},
        {"hex of negative", [](char16_t* b, size_t n) { return _itow_s(-1, b, n, 16); }, 0, u"ffffffff"},
        {"unsigned", [](char16_t* b, size_t n) { return _ultow_s(4000000000u, b, n, 10); }, 0, u"4000000000"},
        {"64-bit", [](char16_t* b, size_t n) { return _i64tow_s(-9000000000LL, b, n, 10); }, 0, u"-9000000000"},
        {"binary", [](char16_t* b, size_t n) { return _ui64tow_s(5, b, n, 2); }, 0, u"101"},
        {"too small", [](char16_t* b, size_t) { return _itow_s(12345, b, 5, 10); }, ERANGE, u""},
        {"sign does not fit", [](char16_t* b, size_t) { return _itow_s(-1234, b, 5, 10); }, ERANGE, u""},
        {"exactly fits", [](char16_t* b, size_t) { return _itow_s(1234, b, 5, 10); }, 0, u"1234"},
        {"bad radix", [](char16_t* b, size_t n) { return _itow_s(1, b, n, 1); }, EINVAL, u""},
        {"zero size", [](char16_t* b, size_t) { return _itow_s(1, b, 0, 10); }, EINVAL, u"?"},
    };
    for (const auto& c : cases)
    {
        char16_t buffer[16] = u"?";
        EXPECT_EQ(c.call(buffer, _countof(buffer)), c.result) << c.name;
        EXPECT_EQ(std::u16string(buffer), c.text) << c.name;
    }
    EXPECT_EQ(_itow_s(1, nullptr, 4, 10), EINVAL);
    char narrow[8];
    EXPECT_EQ(_ultoa_s(255, narrow, sizeof narrow, 16), 0);
    EXPECT_STREQ(narrow, "ff");
}
} // namespace
