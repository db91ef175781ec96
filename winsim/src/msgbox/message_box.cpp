// MessageBoxW: the machine's oldest scripted answer, else the terminal, else the default
// button; every box journalled. A queued answer that is no button of the box is used up and
// journalled, and the box goes on as if none had been queued.
#include <errhandlingapi.h>
#include <winuser.h>

#include "core/builtin_modules.h"
#include "core/journal.h"
#include "core/text.h"
#include "msgbox/answers.h"
#include "msgbox/terminal.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace winsim::msgbox;

namespace
{
// Text for a journal line: quotes, backslashes and line ends escaped, so one box is one line.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + "\"";
}

std::string Describe(const std::string& caption, UINT type, const std::string& text)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", type);
    return "caption=" + Quoted(caption) + " type=" + hex + " text=" + Quoted(text);
}

// The button a queued answer presses on this box, if it can.
std::optional<int> Pressable(int answer, const Buttons& buttons)
{
    if (answer == kCloseAnswer)
        return buttons.closeId;
    if (std::find(buttons.ids.begin(), buttons.ids.end(), answer) != buttons.ids.end())
        return answer;
    return std::nullopt;
}
} // namespace

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType)
{
    std::string text = winsim::text::ToUtf8(lpText ? lpText : u"");
    std::string caption = winsim::text::ToUtf8(lpCaption ? lpCaption : u"Error");
    std::string box = Describe(caption, uType, text);
    auto buttons = ButtonsOf(uType);
    if (!buttons)
    {
        winsim::journal::Write("MessageBoxW", box + " refused: invalid type");
        SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    int pressed = 0;
    const char* by = nullptr;
    if (auto queued = TakeAnswer()) // one answer per box, even one the box cannot take
    {
        if (auto button = Pressable(*queued, *buttons))
        {
            pressed = *button;
            by = "queued";
        }
        else
        {
            winsim::journal::Write("MessageBoxW", box + " ignored queued answer " + std::to_string(*queued) +
                                                      " (" + AnswerName(*queued) +
                                                      "): not a button of this box");
        }
    }
    if (!by && HasTerminal())
    {
        pressed = AskOnTerminal(caption, text, *buttons, stdin, stderr);
        by = "terminal";
    }
    if (!by)
    {
        pressed = buttons->defaultId;
        by = "default";
    }
    winsim::journal::Write("MessageBoxW", box + " answer=" + std::to_string(pressed) + " (" +
                                              AnswerName(pressed) + ", " + by + ")");
    return pressed;
}

WINSIM_EXPORT("user32.dll", MessageBoxW);
