// The Windows rules that split a command line into arguments, and building one back.
#include <gtest/gtest.h>

#include "core/command_line.h"

#include <string>
#include <vector>

using winsim::process::JoinCommandLine;
using winsim::process::SplitCommandLine;

TEST(ProcessCommandLine, SplitsByTheWindowsRules)
{
    struct Case
    {
        std::u16string line;
        std::vector<std::u16string> args;
    } cases[] = {
        {u"prog a b", {u"prog", u"a", u"b"}},
        {u"prog  \t a", {u"prog", u"a"}},
        {u"\"C:\\Program Files\\p.exe\" x", {u"C:\\Program Files\\p.exe", u"x"}},
        {u"C:\\dir\\p.exe\\ x", {u"C:\\dir\\p.exe\\", u"x"}}, // backslashes in the program stay
        {u"p \"a b c\" d e", {u"p", u"a b c", u"d", u"e"}},
        {u"p \"ab\\\"c\" \"\\\\\" d", {u"p", u"ab\"c", u"\\", u"d"}},
        {u"p a\\\\\\b d\"e f\"g h", {u"p", u"a\\\\\\b", u"de fg", u"h"}},
        {u"p a\\\\\\\"b c d", {u"p", u"a\\\"b", u"c", u"d"}},
        {u"p a\\\\\\\\\"b c\" d e", {u"p", u"a\\\\b c", u"d", u"e"}},
        {u"p a\"b\"\" c d", {u"p", u"ab\"", u"c", u"d"}},
        {u"p \"\"", {u"p", u""}},
        {u"p \"unclosed arg", {u"p", u"unclosed arg"}},
        {u"p trailing\\", {u"p", u"trailing\\"}},
        {u"p ", {u"p"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << std::string(c.line.begin(), c.line.end());
}

TEST(ProcessCommandLine, JoinedArgumentsSplitBack)
{
    std::vector<std::u16string> args = {u"C:\\Program Files\\p.exe", u"plain", u"two words", u"", u"quote\"in",
                                        u"ends\\", u"dir with\\", u"\\\\server\\share", u"tab\there"};
    EXPECT_EQ(SplitCommandLine(JoinCommandLine(args)), args);
    EXPECT_EQ(JoinCommandLine({u"p", u"a b"}), u"p \"a b\"");
}
