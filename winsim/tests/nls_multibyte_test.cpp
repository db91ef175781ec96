// MultiByteToWideChar and WideCharToMultiByte: sizing protocol, replacement of invalid
// sequences and the Windows error codes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
TEST(NlsMultibyte, SizingProtocol)
{
    const char* text = "a\xC3\xA9\xF0\x9F\x98\x80"; // a, e-acute, one surrogate pair
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 5); // terminator counted
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 7, nullptr, 0), 4);
    WCHAR wide[8] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 8), 5);
    EXPECT_EQ(std::u16string(wide), u"a\u00E9\U0001F600");

    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr), 8);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, 4, nullptr, 0, nullptr, nullptr), 7);
    char narrow[8] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_THREAD_ACP, 0, wide, -1, narrow, 8, nullptr, nullptr), 8);
    EXPECT_STREQ(narrow, text);

    // Any length below -1 means a terminated string, as -1 does.
    char ten[10] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"foobar", -2002, ten, 10, nullptr, nullptr), 7);
    EXPECT_STREQ(ten, "foobar");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "foobar", -2, wide, 8), 7);
    EXPECT_EQ(std::u16string(wide), u"foobar");
}

TEST(NlsMultibyte, OutputMayOverlapTheInput)
{
    // Narrow text in the upper half of a buffer widened into its start, and back.
    WCHAR wide[16] = {};
    char* bytes = reinterpret_cast<char*>(wide);
    std::memcpy(bytes + 8, "foobar", 7);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes + 8, -1, wide, 16), 7);
    EXPECT_EQ(std::u16string(wide), u"foobar");
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, bytes + 1, 31, nullptr, nullptr), 7);
    EXPECT_STREQ(bytes + 1, "foobar");
}

TEST(NlsMultibyte, InvalidSequencesBecomeReplacement)
{
    const WCHAR lone[] = {u'a', 0xD800, u'b', 0};
    char narrow[16] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, narrow, 16, nullptr, nullptr), 6);
    EXPECT_STREQ(narrow, "a\xEF\xBF\xBD" "b");
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, narrow, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);

    WCHAR wide[8] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, wide, 8), 2);
    EXPECT_EQ(wide[1], 0xFFFD);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "ok\xEF\xBF\xBD", -1, wide, 8), 4);
}

struct ErrorCase
{
    const char* name;
    int (*call)();
    DWORD error;
};

TEST(NlsMultibyte, ErrorCodes)
{
    static WCHAR wide[4];
    static char narrow[4];
    BOOL used = FALSE;
    static BOOL* usedPointer = &used;
    const ErrorCase cases[] = {
        {"output too small", [] { return MultiByteToWideChar(CP_UTF8, 0, "abcdef", -1, wide, 4); },
         ERROR_INSUFFICIENT_BUFFER},
        {"zero-length input", [] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 4); }, ERROR_INVALID_PARAMETER},
        {"null input", [] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, wide, 4); }, ERROR_INVALID_PARAMETER},
        {"null output with size", [] { return MultiByteToWideChar(CP_UTF8, 0, "a", -1, nullptr, 4); },
         ERROR_INVALID_PARAMETER},
        {"negative output size", [] { return MultiByteToWideChar(CP_UTF8, 0, "a", -1, wide, -1); },
         ERROR_INVALID_PARAMETER},
        {"unknown code page", [] { return MultiByteToWideChar(932, 0, "a", -1, wide, 4); }, ERROR_INVALID_PARAMETER},
        {"flags for UTF-8", [] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", -1, wide, 4); },
         ERROR_INVALID_FLAGS},
        {"wide output too small", [] { return WideCharToMultiByte(CP_UTF8, 0, u"\u00E9\u00E9", -1, narrow, 4, nullptr, nullptr); },
         ERROR_INSUFFICIENT_BUFFER},
        {"default char for UTF-8", [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", -1, narrow, 4, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"used-default flag for UTF-8", [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", -1, narrow, 4, nullptr, usedPointer); },
         ERROR_INVALID_PARAMETER},
        {"best-fit flag for UTF-8", [] { return WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, u"a", -1, narrow, 4, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
        {"output at the input's own address",
         [] { return MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(wide), 2, wide, 4); },
         ERROR_INVALID_PARAMETER},
        {"wide output at the input's own address",
         [] { return WideCharToMultiByte(CP_UTF8, 0, wide, 1, reinterpret_cast<char*>(wide), 4, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"zero-length wide input", [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 0, narrow, 4, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases)
    {
        SetLastError(0);
        EXPECT_EQ(c.call(), 0) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, u"a", -1, narrow, 4, "?", &used), 2);
    EXPECT_FALSE(used);
    EXPECT_EQ(GetACP(), CP_UTF8);
}
} // namespace
