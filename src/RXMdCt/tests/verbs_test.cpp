// Every verb the command line takes reaches its handler in the frame: run as the installer runs
// it on a provisioned machine, none ends with the answer of an action the frame has no case for.
#include "RXMdCtCommandLineInfo.h"
#include "RXMdCtMessages.h"
#include "RX_ResultCodes.h"
#include "product_fixture.h"

#include <string>
#include <string_view>

namespace
{
class Verbs : public rxtest::ProductTest
{
};

TEST_F(Verbs, EveryVerbReachesItsHandler)
{
    // The start's and the stop's waits pass in moments; a service gets ten minutes of the fast
    // clock to connect.
    SetDword("HKLM\\Software\\WinSim", "ClockRate", 200);
    SetDword("HKLM\\SYSTEM\\CurrentControlSet\\Control", "ServicesPipeTimeout", 600000);
    for (const RXMdCtVerb& verb : RXMdCtVerbs())
    {
        const std::u16string_view word = verb.pszVerb;
        std::vector<std::string> args = {"/" + std::string(word.begin(), word.end())};
        if (verb.uiMessage == WM_RXMDCT_MESSAGE)
            args.push_back("Def=AskDeploy"); // a box needs its text to be a complete verb
        SCOPED_TRACE(args[0]);
        const auto code = RunRXMdCt(args);
        ASSERT_TRUE(code);
        EXPECT_NE(rxtest::Hex(code), rxtest::Hex(static_cast<uint32_t>(RX::Result::kUnsupported)));
        EXPECT_NE(rxtest::Hex(code), rxtest::Hex(static_cast<uint32_t>(RX::Result::kEmptyArgument)));
    }
}
} // namespace
