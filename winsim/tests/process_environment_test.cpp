// GetEnvironmentVariableW: the process's own variables, and the machine's Windows variables
// where the process's block has none.
#include <gtest/gtest.h>

#include <errhandlingapi.h>
#include <processenv.h>
#include <winerror.h>

#include <cstdlib>
#include <string>

TEST(ProcessEnvironment, VariablesAndTheBufferProtocol)
{
    setenv("RX_ENV_TEST", "value-1", 1);
    struct Case
    {
        const char* name;
        const char16_t* variable;
        const char16_t* value; // null: not found
    } cases[] = {
        {"the process's own", u"RX_ENV_TEST", u"value-1"},
        {"names compare without case", u"rx_env_test", u"value-1"},
        {"the machine's system root", u"SystemRoot", u"C:\\Windows"},
        {"and in any case", u"SYSTEMROOT", u"C:\\Windows"},
        {"not set anywhere", u"RX_ENV_NOT_SET", nullptr},
        {"an empty name", u"", nullptr},
    };
    for (const auto& c : cases)
    {
        WCHAR buffer[261] = {};
        SetLastError(0);
        DWORD length = GetEnvironmentVariableW(c.variable, buffer, 261);
        if (!c.value)
        {
            EXPECT_EQ(length, 0u) << c.name;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND)) << c.name;
            continue;
        }
        EXPECT_EQ(std::u16string(buffer), c.value) << c.name;
        EXPECT_EQ(length, std::char_traits<char16_t>::length(c.value)) << c.name;
    }
    WCHAR small[7] = {};
    EXPECT_EQ(GetEnvironmentVariableW(u"RX_ENV_TEST", small, 7), 8u) << "too small: the size with the null";
    EXPECT_EQ(GetEnvironmentVariableW(u"RX_ENV_TEST", nullptr, 0), 8u);
    WCHAR exact[8] = {};
    EXPECT_EQ(GetEnvironmentVariableW(u"RX_ENV_TEST", exact, 8), 7u) << "7 characters fit in 8";
    unsetenv("RX_ENV_TEST");
}
