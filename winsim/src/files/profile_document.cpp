#include "files/profile_document.h"

#include "core/text.h"

namespace winsim::files
{
namespace
{
bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

std::u16string_view Trim(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// One pair of matching single or double quotes around the value goes.
std::u16string Unquote(std::u16string_view value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::u16string(value);
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    return text::EqualNoCase(Trim(a), Trim(b));
}
} // namespace

ProfileDocument::Line ProfileDocument::Parse(std::u16string_view text)
{
    Line line{Kind::Other, std::u16string(text), {}, {}, false, std::nullopt};
    std::u16string_view body = Trim(text);
    if (body.empty() || body.front() == u';')
        return line;
    if (body.front() == u'[')
    {
        size_t close = body.find(u']');
        line.kind = Kind::Section;
        line.name = Trim(body.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
        return line;
    }
    size_t eq = body.find(u'=');
    line.kind = Kind::Entry;
    line.name = Trim(body.substr(0, eq));
    line.assigned = eq != std::u16string_view::npos;
    if (line.assigned)
        line.value = Trim(body.substr(eq + 1));
    return line;
}

ProfileDocument::ProfileDocument(std::vector<StoredLine> lines)
{
    bool inSection = false;
    for (StoredLine& stored : lines)
    {
        Line line = Parse(stored.text);
        if (line.kind == Kind::Section)
            inSection = true;
        else if (line.kind == Kind::Entry && !inSection)
            line.kind = Kind::Other; // entries before the first section belong to none
        line.stored = std::move(stored);
        m_lines.push_back(std::move(line));
    }
}

std::string ProfileDocument::Bytes(const Encoder& encode) const
{
    std::string out;
    bool ended = true;
    for (const Line& line : m_lines)
    {
        if (!ended)
            out += encode(u"\r\n"); // a last line without an end that is no longer last
        if (line.stored)
        {
            out += line.stored->bytes;
            ended = line.stored->ended;
            continue;
        }
        out += encode(line.text + u"\r\n");
        ended = true;
    }
    return out;
}

bool ProfileDocument::FindSection(std::u16string_view section, size_t& header, size_t& end) const
{
    for (header = 0; header < m_lines.size(); ++header)
    {
        if (m_lines[header].kind == Kind::Section && SameName(m_lines[header].name, section))
        {
            for (end = header + 1; end < m_lines.size() && m_lines[end].kind != Kind::Section; ++end)
            {
            }
            return true;
        }
    }
    return false;
}

size_t ProfileDocument::FindKey(size_t begin, size_t end, std::u16string_view key) const
{
    for (size_t i = begin; i < end; ++i)
        if (m_lines[i].kind == Kind::Entry && SameName(m_lines[i].name, key))
            return i;
    return end;
}

std::optional<std::u16string> ProfileDocument::Value(std::u16string_view section, std::u16string_view key) const
{
    size_t header, end;
    if (!FindSection(section, header, end))
        return std::nullopt;
    size_t at = FindKey(header + 1, end, key);
    if (at == end)
        return std::nullopt;
    return Unquote(m_lines[at].value);
}

std::vector<std::u16string> ProfileDocument::Sections() const
{
    std::vector<std::u16string> names;
    for (const Line& line : m_lines)
    {
        if (line.kind != Kind::Section)
            continue;
        bool seen = false;
        for (const auto& name : names)
            seen = seen || SameName(name, line.name);
        if (!seen)
            names.push_back(line.name);
    }
    return names;
}

std::vector<std::u16string> ProfileDocument::Keys(std::u16string_view section) const
{
    std::vector<std::u16string> names;
    size_t header, end;
    if (FindSection(section, header, end))
        for (size_t i = header + 1; i < end; ++i)
            if (m_lines[i].kind == Kind::Entry && m_lines[i].assigned)
                names.push_back(m_lines[i].name);
    return names;
}

void ProfileDocument::Set(std::u16string_view section, std::u16string_view key, std::u16string_view value)
{
    std::u16string_view name = Trim(key);
    size_t header, end;
    if (!FindSection(section, header, end))
    {
        m_lines.push_back(Parse(u"[" + std::u16string(Trim(section)) + u"]"));
        m_lines.push_back(Parse(std::u16string(name) + u"=" + std::u16string(value)));
        return;
    }
    size_t at = FindKey(header + 1, end, key);
    if (at != end)
    {
        // The entry keeps the spelling of its name in the file.
        std::u16string keep = m_lines[at].name;
        m_lines[at] = Parse(keep + u"=" + std::u16string(value));
        return;
    }
    // Appended after the section's last entry, before the blank lines that end it.
    size_t insert = header + 1;
    for (size_t i = header + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Entry)
            insert = i + 1;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insert),
                   Parse(std::u16string(name) + u"=" + std::u16string(value)));
}

bool ProfileDocument::DeleteKey(std::u16string_view section, std::u16string_view key)
{
    size_t header, end;
    if (!FindSection(section, header, end))
        return false;
    size_t at = FindKey(header + 1, end, key);
    if (at == end)
        return false;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

bool ProfileDocument::DeleteSection(std::u16string_view section)
{
    bool any = false;
    size_t header, end;
    while (FindSection(section, header, end))
    {
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(header),
                      m_lines.begin() + static_cast<std::ptrdiff_t>(end));
        any = true;
    }
    return any;
}
} // namespace winsim::files
