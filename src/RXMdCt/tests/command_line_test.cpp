// The program's command line: which message, action, text and type a run's arguments give.
#include "RXMdCtCommandLineInfo.h"
#include "RXMdCtMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr char16_t kAskDeploy[] = u"Ready to update your security software?";
constexpr char16_t kNotInstalled[] = u"Korvalenti Brindlex has not been installed on this computer.";

struct Parsed
{
    bool ok = false;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::u16string text; // of a 0x403 message
};

// Hands the arguments to the record as the framework does: a leading "/" or "-" makes a flag.
Parsed Parse(const std::vector<std::u16string>& args)
{
    CRXMdCtCommandLineInfo info;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::u16string& arg = args[i];
        bool flag = !arg.empty() && (arg[0] == u'/' || arg[0] == u'-');
        info.ParseParam(arg.c_str() + (flag ? 1 : 0), flag ? TRUE : FALSE, i + 1 == args.size() ? TRUE : FALSE);
    }
    Parsed parsed;
    parsed.ok = info.GetMessageParameters(&parsed.message, &parsed.wParam, &parsed.lParam);
    if (parsed.ok && parsed.message == WM_RXMDCT_MESSAGE)
    {
        std::unique_ptr<CString> text(reinterpret_cast<CString*>(parsed.wParam)); // the message's now
        parsed.text = text->GetString();
    }
    return parsed;
}

std::string Join(const std::vector<std::u16string>& args)
{
    std::string line;
    for (const auto& a : args)
        line += std::string(a.begin(), a.end()) + " ";
    return line;
}

TEST(CommandLine, VerbsAndTheLastOneCounting)
{
    struct Case
    {
        std::vector<std::u16string> args;
        bool ok;
        UINT message;
        WPARAM action;
    };
    const Case cases[] = {
        {{}, false, 0, 0},
        {{u"plain", u"args"}, false, 0, 0},
        {{u"/Start"}, true, WM_RXMDCT_FRAMEWORK, 1},
        {{u"/Stop"}, true, WM_RXMDCT_FRAMEWORK, 2},
        {{u"/UpdateQDXDriver"}, true, WM_RXMDCT_FRAMEWORK, 3},
        {{u"/UpdateULVRADriver"}, true, WM_RXMDCT_FRAMEWORK, 4},
        {{u"/Admin"}, true, WM_RXMDCT_STATUS, 1},
        {{u"/Service"}, true, WM_RXMDCT_STATUS, 2},
        {{u"/CheckUiInstance"}, true, WM_RXMDCT_STATUS, 3},
        {{u"/UserSession"}, true, WM_RXMDCT_STATUS, 4},
        {{u"/CheckCaseSensitive"}, true, WM_RXMDCT_STATUS, 5},
        {{u"/Start", u"/Stop"}, true, WM_RXMDCT_FRAMEWORK, 2},
        {{u"/Stop", u"/Start"}, true, WM_RXMDCT_FRAMEWORK, 1},
        {{u"/Start", u"/Admin"}, true, WM_RXMDCT_STATUS, 1},
        {{u"-admin"}, true, WM_RXMDCT_STATUS, 1},
        {{u"/ADMIN"}, true, WM_RXMDCT_STATUS, 1},
        {{u"/Admins"}, false, 0, 0},
        {{u"/Adm"}, false, 0, 0},
        {{u"/"}, false, 0, 0},
        // A flag that is no verb forgets the verbs before it; a plain argument does not.
        {{u"/Admin", u"/Bogus"}, false, 0, 0},
        {{u"/Admin", u"bogus"}, true, WM_RXMDCT_STATUS, 1},
        {{u"/Bogus", u"/Service"}, true, WM_RXMDCT_STATUS, 2},
        // Msg clears another verb's action, so a 0x403 message never carries an action number.
        {{u"/Start", u"/Msg"}, false, 0, 0},
        {{u"/Msg"}, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        Parsed p = Parse(c.args);
        SCOPED_TRACE(Join(c.args));
        EXPECT_EQ(p.ok, c.ok);
        if (!c.ok)
        {
            EXPECT_EQ(p.message, 0u) << "outputs stay untouched";
            continue;
        }
        EXPECT_EQ(p.message, c.message);
        EXPECT_EQ(p.wParam, c.action);
        EXPECT_EQ(p.lParam, 0);
    }
}

TEST(CommandLine, MessageOptionsAndTheirOrder)
{
    struct Case
    {
        std::vector<std::u16string> args;
        bool ok;
        std::u16string text;
        LPARAM type;
    };
    const Case cases[] = {
        {{u"/Msg", u"Text=Hello", u"Type=0x24"}, true, u"Hello", 0x24},
        {{u"/Msg", u"text=Hello", u"type=36"}, true, u"Hello", 0x24},
        {{u"/Msg", u"Type=044", u"Text=With blanks"}, true, u"With blanks", 044},
        {{u"/Msg", u"Text=Hello"}, true, u"Hello", 0},
        {{u"/Msg", u"Text="}, false, u"", 0},
        {{u"/Msg", u"Text=Hi", u"Type="}, true, u"Hi", 0},
        {{u"/Msg", u"Text=Hi", u"Type=12x"}, true, u"Hi", 0},
        {{u"/Msg", u"Text=Hi", u"Type=0", u"Type=4"}, true, u"Hi", 4},
        {{u"/Msg", u"Text=Hi", u"Type=4", u"Type=5"}, true, u"Hi", 4},
        {{u"/Msg", u"Text=First", u"Text=Second"}, true, u"First", 0},
        {{u"/Msg", u"Def=AskDeploy"}, true, kAskDeploy, 0x21},
        {{u"/Msg", u"Def=askdeploy"}, true, kAskDeploy, 0x21},
        {{u"/Msg", u"Def=AskDeploys"}, false, u"", 0},
        {{u"/Msg", u"Def=Ask"}, false, u"", 0},
        {{u"/Msg", u"Def="}, false, u"", 0},
        {{u"/Msg", u"Def=NotInstalled"}, true, kNotInstalled, 0x40},
        {{u"/Msg", u"Def=ErrorFatal"}, true,
         u"The installer could not update Korvalenti Brindlex. Please restart your computer and try again. If the "
         u"problem persists, contact technical support.",
         0x10},
        // A predefined id locks text and type; a text already set keeps Def= out.
        {{u"/Msg", u"Def=AskDeploy", u"Text=Other", u"Type=4"}, true, kAskDeploy, 0x21},
        {{u"/Msg", u"Text=Other", u"Def=AskDeploy"}, true, u"Other", 0},
        {{u"/Msg", u"Type=4", u"Def=NotInstalled"}, true, kNotInstalled, 0x40},
        // A second Msg unlocks the type but keeps the text, which Text= still cannot replace.
        {{u"/Msg", u"Def=AskDeploy", u"/Msg", u"Type=4", u"Text=Other"}, true, kAskDeploy, 0x21},
        {{u"/Msg", u"Def=AskReboot", u"/Msg", u"Type=0"}, true, u"You must restart the computer to make the update take effect.", 0x40},
        {{u"/Msg", u"Text=Hi", u"Unknown=1", u"plain"}, true, u"Hi", 0},
        // Options count only after Msg; another verb later takes over.
        {{u"Text=Early", u"/Msg"}, false, u"", 0},
        {{u"/Msg", u"Text=Hi", u"/Msg"}, true, u"Hi", 0},
    };
    for (const auto& c : cases)
    {
        Parsed p = Parse(c.args);
        SCOPED_TRACE(Join(c.args));
        ASSERT_EQ(p.ok, c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(p.message, static_cast<UINT>(WM_RXMDCT_MESSAGE));
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.lParam, c.type);
    }
}

TEST(CommandLine, AnotherVerbAfterMsgDropsItsText)
{
    Parsed p = Parse({u"/Msg", u"Text=Hi", u"/Service"});
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.message, static_cast<UINT>(WM_RXMDCT_STATUS));
    EXPECT_EQ(p.wParam, 2u) << "the text made before goes with the record";
}
} // namespace
