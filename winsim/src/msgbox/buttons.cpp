#include "msgbox/buttons.h"

#include "core/text.h"

#include <charconv>

namespace winsim::msgbox
{
namespace
{
struct Named
{
    int id;
    const char* name;
    const char* constant;
};
constexpr Named kNames[] = {
    {IDOK, "OK", "IDOK"},
    {IDCANCEL, "Cancel", "IDCANCEL"},
    {IDABORT, "Abort", "IDABORT"},
    {IDRETRY, "Retry", "IDRETRY"},
    {IDIGNORE, "Ignore", "IDIGNORE"},
    {IDYES, "Yes", "IDYES"},
    {IDNO, "No", "IDNO"},
    {kCloseAnswer, "Close", "IDCLOSE"},
    {IDHELP, "Help", "IDHELP"},
    {IDTRYAGAIN, "Try Again", "IDTRYAGAIN"},
    {IDCONTINUE, "Continue", "IDCONTINUE"},
};
} // namespace

std::optional<Buttons> ButtonsOf(UINT type)
{
    Buttons b;
    switch (type & MB_TYPEMASK)
    {
    case MB_OK:
        b.ids = {IDOK};
        b.closeId = IDOK;
        break;
    case MB_OKCANCEL:
        b.ids = {IDOK, IDCANCEL};
        b.closeId = IDCANCEL;
        break;
    case MB_ABORTRETRYIGNORE:
        b.ids = {IDABORT, IDRETRY, IDIGNORE};
        break;
    case MB_YESNOCANCEL:
        b.ids = {IDYES, IDNO, IDCANCEL};
        b.closeId = IDCANCEL;
        break;
    case MB_YESNO:
        b.ids = {IDYES, IDNO};
        break;
    case MB_RETRYCANCEL:
        b.ids = {IDRETRY, IDCANCEL};
        b.closeId = IDCANCEL;
        break;
    case MB_CANCELTRYCONTINUE:
        b.ids = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        b.closeId = IDCANCEL;
        break;
    default:
        return std::nullopt;
    }
    size_t index = (type & MB_DEFMASK) >> 8;
    b.defaultId = b.ids[index < b.ids.size() ? index : 0];
    return b;
}

const char* AnswerName(int id)
{
    for (const auto& n : kNames)
        if (n.id == id)
            return n.name;
    return "?";
}

std::optional<int> ParseAnswer(std::string_view text)
{
    int number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size())
    {
        for (const auto& n : kNames)
            if (n.id == number)
                return number;
        return std::nullopt;
    }
    for (const auto& n : kNames)
        if (text::EqualNoCase(text, n.name) || text::EqualNoCase(text, n.constant))
            return n.id;
    if (text::EqualNoCase(text, "TryAgain"))
        return IDTRYAGAIN;
    return std::nullopt;
}
} // namespace winsim::msgbox
