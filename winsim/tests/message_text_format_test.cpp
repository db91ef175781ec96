// FormatMessageW with the system's message table: the Windows text of an error code, inserts
// kept or filled, a buffer of the caller's or one allocated, and the failures Windows gives.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr DWORD kSystem = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

struct Result
{
    DWORD length = 0;
    DWORD error = ERROR_SUCCESS;
    std::u16string text;
};

Result Format(DWORD flags, DWORD id, LPCVOID source = nullptr, DWORD size = 512,
              const DWORD_PTR* arguments = nullptr)
{
    char16_t buffer[512] = {};
    ::SetLastError(ERROR_SUCCESS);
    Result r;
    r.length = ::FormatMessageW(flags, source, id, 0, buffer, size,
                                reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(arguments)));
    r.error = ::GetLastError();
    r.text = buffer;
    return r;
}

TEST(MessageTextFormat, GivesTheSystemTextOfACode)
{
    const DWORD_PTR insert[] = {reinterpret_cast<DWORD_PTR>(u"C:\\x.exe")};
    HMODULE kernel = ::GetModuleHandleW(u"kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    struct Case
    {
        const char* name;
        DWORD flags;
        DWORD id;
        LPCVOID source;
        const DWORD_PTR* arguments;
        std::u16string text;
    };
    const Case cases[] = {
        {"a code", kSystem, ERROR_ACCESS_DENIED, nullptr, nullptr, u"Access is denied.\r\n"},
        {"a service code", kSystem, ERROR_INVALID_SERVICE_ACCOUNT, nullptr, nullptr,
         u"The account name is invalid or does not exist, or the password is invalid for the account name "
         u"specified.\r\n"},
        {"success has a text too", kSystem, ERROR_SUCCESS, nullptr, nullptr,
         u"The operation completed successfully.\r\n"},
        {"inserts kept", kSystem, ERROR_BAD_EXE_FORMAT, nullptr, nullptr,
         u"%1 is not a valid Win32 application.\r\n"},
        {"inserts filled", FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, ERROR_BAD_EXE_FORMAT,
         nullptr, insert, u"C:\\x.exe is not a valid Win32 application.\r\n"},
        {"a module without the id falls back to the system", kSystem | FORMAT_MESSAGE_FROM_HMODULE,
         ERROR_DISK_FULL, kernel, nullptr, u"There is not enough space on the disk.\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Result r = Format(c.flags, c.id, c.source, 512, c.arguments);
        EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.length, c.text.size());
    }
}

TEST(MessageTextFormat, FailsAsWindowsDoes)
{
    HMODULE kernel = ::GetModuleHandleW(u"kernel32.dll");
    struct Case
    {
        const char* name;
        DWORD flags;
        DWORD id;
        LPCVOID source;
        DWORD size;
        DWORD error;
    };
    const Case cases[] = {
        {"an unknown code", kSystem, 0x3FFF, nullptr, 512, ERROR_MR_MID_NOT_FOUND},
        {"the module alone, without the id", FORMAT_MESSAGE_FROM_HMODULE, ERROR_DISK_FULL, kernel, 512,
         ERROR_MR_MID_NOT_FOUND},
        {"an insert without its argument", FORMAT_MESSAGE_FROM_SYSTEM, ERROR_BAD_EXE_FORMAT, nullptr, 512,
         ERROR_INVALID_PARAMETER},
        {"no source named", FORMAT_MESSAGE_IGNORE_INSERTS, ERROR_ACCESS_DENIED, nullptr, 512,
         ERROR_INVALID_PARAMETER},
        {"a buffer one short", kSystem, ERROR_ACCESS_DENIED, nullptr, 19, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Result r = Format(c.flags, c.id, c.source, c.size);
        EXPECT_EQ(r.length, 0u);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(MessageTextFormat, AllocatesTheBufferWhenAsked)
{
    char16_t* text = nullptr;
    DWORD length =
        ::FormatMessageW(kSystem | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_CIRCULAR_DEPENDENCY, 0,
                         reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, length), u"Circular service dependency was specified.\r\n");
    EXPECT_EQ(::LocalFree(text), nullptr);
}
} // namespace
