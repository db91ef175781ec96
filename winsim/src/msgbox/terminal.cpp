#include "msgbox/terminal.h"

#include <unistd.h>

#include <algorithm>

namespace winsim::msgbox
{
namespace
{
// The line without its line end and surrounding blanks; false at the end of the input.
bool ReadLine(FILE* in, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n')
        line += static_cast<char>(c);
    if (c == EOF && line.empty())
        return false;
    auto blank = [](unsigned char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
    while (!line.empty() && blank(static_cast<unsigned char>(line.back())))
        line.pop_back();
    size_t start = 0;
    while (start < line.size() && blank(static_cast<unsigned char>(line[start])))
        ++start;
    line.erase(0, start);
    return true;
}

// The button the line names, if the box has it.
std::optional<int> Chosen(const std::string& line, const Buttons& buttons)
{
    if (line.size() == 1 && line[0] >= '1' && line[0] <= '9')
    {
        size_t index = static_cast<size_t>(line[0] - '1');
        if (index < buttons.ids.size())
            return buttons.ids[index];
        return std::nullopt;
    }
    auto answer = ParseAnswer(line);
    if (!answer)
        return std::nullopt;
    if (*answer == kCloseAnswer)
        return buttons.closeId;
    if (std::find(buttons.ids.begin(), buttons.ids.end(), *answer) == buttons.ids.end())
        return std::nullopt;
    return answer;
}
} // namespace

bool HasTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

int AskOnTerminal(const std::string& caption, const std::string& text, const Buttons& buttons, FILE* in,
                  FILE* out)
{
    std::fprintf(out, "\n[%s]\n%s\n", caption.c_str(), text.c_str());
    for (size_t i = 0; i < buttons.ids.size(); ++i)
        std::fprintf(out, "  %zu) %s%s", i + 1, AnswerName(buttons.ids[i]),
                     buttons.ids[i] == buttons.defaultId ? " (default)" : "");
    std::fprintf(out, "%s\n", buttons.closeId ? "  or close" : "");
    std::string line;
    for (;;)
    {
        std::fprintf(out, "Button: ");
        std::fflush(out);
        if (!ReadLine(in, line) || line.empty())
            return buttons.defaultId;
        if (auto chosen = Chosen(line, buttons))
            return *chosen;
        std::fprintf(out, "No such button: %s\n", line.c_str());
    }
}
} // namespace winsim::msgbox
