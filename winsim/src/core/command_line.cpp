#include "core/command_line.h"

namespace winsim::process
{
namespace
{
bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// The program: up to the first blank outside quotes, quotes dropped.
size_t ReadProgram(std::u16string_view line, std::u16string& program)
{
    bool quoted = false;
    size_t i = 0;
    for (; i < line.size(); ++i)
    {
        char16_t c = line[i];
        if (c == u'"')
            quoted = !quoted;
        else if (IsBlank(c) && !quoted)
            break;
        else
            program += c;
    }
    return i;
}
} // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line)
{
    std::vector<std::u16string> args;
    std::u16string program;
    size_t i = ReadProgram(line, program);
    args.push_back(program);
    for (;;)
    {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        std::u16string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i])))
        {
            size_t slashes = 0;
            while (i < line.size() && line[i] == u'\\')
            {
                ++slashes;
                ++i;
            }
            if (i < line.size() && line[i] == u'"')
            {
                arg.append(slashes / 2, u'\\');
                if (slashes % 2 == 1)
                {
                    arg += u'"';
                }
                else if (quoted && i + 1 < line.size() && line[i + 1] == u'"')
                {
                    arg += u'"'; // "" inside a quoted part: a quote, and the part ends
                    quoted = false;
                    ++i;
                }
                else
                {
                    quoted = !quoted;
                }
                ++i;
            }
            else
            {
                arg.append(slashes, u'\\');
                if (i < line.size() && (quoted || !IsBlank(line[i])))
                    arg += line[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::u16string QuoteArgument(std::u16string_view argument)
{
    if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string_view::npos)
        return std::u16string(argument);
    std::u16string out = u"\"";
    size_t slashes = 0;
    for (char16_t c : argument)
    {
        if (c == u'\\')
        {
            ++slashes;
            continue;
        }
        if (c == u'"')
            out.append(slashes * 2 + 1, u'\\');
        else
            out.append(slashes, u'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, u'\\'); // before the closing quote
    return out + u"\"";
}

std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments)
{
    std::u16string line;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (i > 0)
            line += u' ';
        // The program is split without escapes: quote it only when it holds blanks.
        if (i == 0)
            line += arguments[0].find_first_of(u" \t") == std::u16string::npos ? arguments[0]
                                                                               : u"\"" + arguments[0] + u"\"";
        else
            line += QuoteArgument(arguments[i]);
    }
    return line;
}
} // namespace winsim::process
