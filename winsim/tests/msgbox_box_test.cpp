// MessageBoxW: queued answers first, the default button without a terminal, the close
// button's rule, invalid types, the journal; and the terminal dialogue.
#include <gtest/gtest.h>

#include <errhandlingapi.h>
#include <winuser.h>

#include "core/journal.h"
#include "msgbox/answers.h"
#include "msgbox/terminal.h"
#include "table_rows.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using namespace winsim::msgbox;

namespace
{
// Standard input is /dev/null for the test, so that no box asks the person running it.
class MessageBoxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedStdin = dup(STDIN_FILENO);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        close(null);
        while (TakeAnswer())
            ;
    }
    void TearDown() override
    {
        dup2(m_savedStdin, STDIN_FILENO);
        close(m_savedStdin);
    }
    static std::string LastJournalText()
    {
        auto entries = winsim::journal::ReadAll();
        return entries.empty() ? std::string() : entries.back().source + ": " + entries.back().text;
    }

private:
    int m_savedStdin = -1;
};
} // namespace

TEST_F(MessageBoxes, DefaultButtonWithoutAnswerOrTerminal)
{
    struct Case
    {
        UINT type;
        int pressed;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {MB_RETRYCANCEL | MB_DEFBUTTON4, IDRETRY}, // no fourth button: the first
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.type), c.pressed) << std::hex << c.type;
}

TEST_F(MessageBoxes, QueuedAnswersComeFirstOldestFirst)
{
    ASSERT_EQ(QueueAnswer(IDNO), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(QueueAnswer(IDYES), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(MessageBoxW(nullptr, u"first", u"RXMdCt", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"second", u"RXMdCt", MB_YESNO), IDYES);
    EXPECT_EQ(LastJournalText(),
              "MessageBoxW: caption=\"RXMdCt\" type=0x00000004 text=\"second\" answer=6 (Yes, queued)");
    EXPECT_EQ(MessageBoxW(nullptr, u"third", u"RXMdCt", MB_YESNO), IDYES) << "queue empty: the default";
    EXPECT_EQ(LastJournalText(),
              "MessageBoxW: caption=\"RXMdCt\" type=0x00000004 text=\"third\" answer=6 (Yes, default)");
}

TEST_F(MessageBoxes, CloseButtonAndAnswersTheBoxCannotTake)
{
    struct Case
    {
        UINT type;
        int queued;
        int pressed;
    } cases[] = {
        {MB_OK, kCloseAnswer, IDOK},
        {MB_OKCANCEL, kCloseAnswer, IDCANCEL},
        {MB_YESNOCANCEL, kCloseAnswer, IDCANCEL},
        {MB_RETRYCANCEL, kCloseAnswer, IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, kCloseAnswer, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, kCloseAnswer, IDNO},                // no close button: the default
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, kCloseAnswer, IDIGNORE}, // the same
        {MB_OKCANCEL | MB_DEFBUTTON2, IDYES, IDCANCEL},                // no Yes button: the default
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(QueueAnswer(c.queued), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.pressed)
            << std::hex << c.type << " " << c.queued;
        EXPECT_FALSE(TakeAnswer()) << "a box uses up one answer";
    }
}

TEST_F(MessageBoxes, InvalidTypeShowsNothing)
{
    ASSERT_EQ(QueueAnswer(IDOK), static_cast<DWORD>(ERROR_SUCCESS));
    SetLastError(0);
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", 7), 0);
    EXPECT_EQ(GetLastError(), 1438u); // ERROR_INVALID_MSGBOX_STYLE, by Windows' number
    EXPECT_EQ(LastJournalText(),
              "MessageBoxW: caption=\"c\" type=0x00000007 text=\"t\" refused: invalid type");
    EXPECT_TRUE(TakeAnswer()) << "the answer waits for a box that is shown";
}

TEST_F(MessageBoxes, JournalKeepsOneBoxOnOneLine)
{
    MessageBoxW(nullptr, u"line 1\nsaid \"hi\"", nullptr, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(LastJournalText(), "MessageBoxW: caption=\"Error\" type=0x00000040 text=\"line 1\\nsaid "
                                 "\\\"hi\\\"\" answer=1 (OK, default)");
}

TEST(MessageBoxTerminal, AsksForAButton)
{
    struct Case
    {
        const char* typed;
        UINT type;
        int pressed;
    } cases[] = {
        {"2\n", MB_YESNOCANCEL, IDNO},
        {"cancel\n", MB_OKCANCEL, IDCANCEL},
        {"  Try Again \n", MB_CANCELTRYCONTINUE, IDTRYAGAIN},
        {"\n", MB_YESNO | MB_DEFBUTTON2, IDNO},
        {"", MB_YESNO, IDYES},                                 // end of input: the default
        {"close\n4\nignore\n", MB_ABORTRETRYIGNORE, IDIGNORE}, // asks again after no-buttons
        {"close\n", MB_OK, IDOK},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        std::string typed = c.typed;
        FILE* in = fmemopen(typed.data(), typed.size(), "r");
        if (typed.empty())
            in = fopen("/dev/null", "r");
        char* shown = nullptr;
        size_t shownSize = 0;
        FILE* out = open_memstream(&shown, &shownSize);
        int pressed = AskOnTerminal("RXMdCt", "Ready?", *ButtonsOf(c.type), in, out);
        fclose(in);
        fclose(out);
        EXPECT_EQ(pressed, c.pressed) << c.typed;
        EXPECT_NE(std::string(shown).find("[RXMdCt]\nReady?\n"), std::string::npos);
        free(shown);
    }
}
