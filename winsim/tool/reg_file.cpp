#include "reg_file.h"

#include "core/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace winsim::tool::reg
{
namespace
{
constexpr char16_t kHeader[] = u"Windows Registry Editor Version 5.00";
// The older form regedit still reads: strings in hex(2) and hex(7) data one byte a character.
constexpr char16_t kAnsiHeader[] = u"REGEDIT4";
constexpr size_t kWrapColumn = 77;

// Code page 1252, the Windows ANSI code page of a "REGEDIT4" file: bytes below 0x80 and from
// 0xA0 are their own code points; these are 0x80 to 0x9F, 0 where the page defines no character.
constexpr char16_t kCp1252From80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The text of code page 1252 bytes; npos, or the offset of a byte the page does not define.
size_t FromCp1252(std::string_view bytes, std::u16string& out)
{
    out.clear();
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const char16_t c = b >= 0x80 && b < 0xA0 ? kCp1252From80[b - 0x80] : b;
        if (c == 0 && b != 0)
            return i;
        out += c;
    }
    return std::string_view::npos;
}

// A byte as a message shows it ("0xE9").
std::string ByteText(char byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned char>(byte));
    return text;
}

// Whether the first line with text is the "REGEDIT4" header (the file is ANSI text).
bool BeginsAnsi(std::string_view file)
{
    const size_t first = file.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && file.substr(first).rfind("REGEDIT4", 0) == 0;
}

// The file's text: UTF-16LE after its byte-order mark, as Windows writes it; code page 1252 for
// a "REGEDIT4" file; else UTF-8. A byte that cannot be read is refused with its line, never
// read as U+FFFD.
bool Decode(const std::string& file, std::u16string& text, std::string& error)
{
    if (file.size() >= 2 && static_cast<unsigned char>(file[0]) == 0xFF &&
        static_cast<unsigned char>(file[1]) == 0xFE)
    {
        text.assign((file.size() - 2) / 2, u'\0');
        std::memcpy(text.data(), file.data() + 2, text.size() * 2);
        return true;
    }
    std::string_view bytes = file;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.remove_prefix(3);
    const bool ansi = BeginsAnsi(bytes);
    size_t bad = ansi ? FromCp1252(bytes, text) : text::InvalidUtf8At(bytes);
    if (bad == std::string_view::npos)
    {
        if (!ansi)
            text = text::FromUtf8(bytes);
        return true;
    }
    const auto line = 1 + std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bad), '\n');
    error = "line " + std::to_string(line) + ": byte " + ByteText(bytes[bad]) + " is not " +
            (ansi ? "a character of code page 1252, the text of a REGEDIT4 file" : "valid UTF-8");
    return false;
}

std::vector<std::u16string> Lines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(u'\n', start);
        std::u16string line =
            text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        lines.push_back(line);
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::u16string_view Trim(std::u16string_view s)
{
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.remove_suffix(1);
    return s;
}

// A quoted text with \\ and \" escapes, from s[pos] == '"'; pos ends after the closing quote.
// Value names also take \r and \n, which export writes for the line breaks a name may hold.
bool ReadQuoted(std::u16string_view s, size_t& pos, std::u16string& out, bool lineEscapes = false)
{
    out.clear();
    for (++pos; pos < s.size(); ++pos)
    {
        char16_t c = s[pos];
        if (c == u'"')
        {
            ++pos;
            return true;
        }
        if (c == u'\\' && pos + 1 < s.size())
        {
            c = s[++pos];
            if (lineEscapes && c == u'r')
                c = u'\r';
            else if (lineEscapes && c == u'n')
                c = u'\n';
        }
        out += c;
    }
    return false;
}

bool ReadHexList(std::u16string_view s, std::string& bytes)
{
    bytes.clear();
    s = Trim(s);
    if (s.empty())
        return true;
    while (true)
    {
        size_t comma = s.find(u',');
        std::u16string_view item = Trim(s.substr(0, comma));
        if (item.size() != 2 || HexDigit(item[0]) < 0 || HexDigit(item[1]) < 0)
            return false;
        bytes += static_cast<char>(HexDigit(item[0]) * 16 + HexDigit(item[1]));
        if (comma == std::u16string_view::npos)
            return true;
        s.remove_prefix(comma + 1);
        if (Trim(s).empty())
            return true; // a trailing comma
    }
}

bool ReadHexNumber(std::u16string_view s, size_t maxDigits, unsigned long long& value)
{
    if (s.empty() || s.size() > maxDigits)
        return false;
    value = 0;
    for (char16_t c : s)
    {
        int d = HexDigit(c);
        if (d < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return true;
}

// The data after '=' of a value line; `ansi` for a "REGEDIT4" file. `what` says why it was
// refused, when more can be said than that it is malformed.
bool ReadData(std::u16string_view data, RegChange& change, bool ansi, std::string& what)
{
    data = Trim(data);
    change.kind = RegChange::SetValue;
    if (data == u"-")
    {
        change.kind = RegChange::DeleteValue;
        return true;
    }
    if (!data.empty() && data.front() == u'"')
    {
        size_t pos = 0;
        std::u16string textValue;
        if (!ReadQuoted(data, pos, textValue) || !Trim(data.substr(pos)).empty())
            return false;
        change.type = REG_SZ;
        change.bytes = BytesOf(textValue) + std::string(2, '\0');
        return true;
    }
    if (data.rfind(u"dword:", 0) == 0)
    {
        unsigned long long v = 0;
        if (!ReadHexNumber(data.substr(6), 8, v))
            return false;
        auto dword = static_cast<uint32_t>(v);
        change.type = REG_DWORD;
        change.bytes.assign(reinterpret_cast<const char*>(&dword), 4);
        return true;
    }
    if (data.rfind(u"hex:", 0) == 0)
    {
        change.type = REG_BINARY;
        return ReadHexList(data.substr(4), change.bytes);
    }
    if (data.rfind(u"hex(", 0) == 0)
    {
        size_t close = data.find(u"):");
        unsigned long long type = 0;
        if (close == std::u16string_view::npos || !ReadHexNumber(data.substr(4, close - 4), 8, type))
            return false;
        change.type = static_cast<DWORD>(type);
        if (!ReadHexList(data.substr(close + 2), change.bytes))
            return false;
        if (ansi && (change.type == REG_EXPAND_SZ || change.type == REG_MULTI_SZ))
        {
            std::u16string wide;
            if (size_t bad = FromCp1252(change.bytes, wide); bad != std::string_view::npos)
            {
                what = "the data's byte " + ByteText(change.bytes[bad]) + " is not a character of code page 1252";
                return false;
            }
            change.bytes = BytesOf(wide);
        }
        return true;
    }
    return false;
}

// The position after a value line's name ('@' or quoted), or npos when it has none.
size_t AfterValueName(std::u16string_view line, std::u16string& name)
{
    size_t pos = 0;
    if (!line.empty() && line.front() == u'@')
        return 1;
    if (line.empty() || line.front() != u'"' || !ReadQuoted(line, pos, name, true))
        return std::u16string_view::npos;
    return pos;
}

// True for a value line whose data is a hex list (which may go on over several lines).
bool IsHexData(std::u16string_view line)
{
    std::u16string name;
    size_t pos = AfterValueName(line, name);
    if (pos == std::u16string_view::npos)
        return false;
    std::u16string_view rest = Trim(line.substr(pos));
    return !rest.empty() && rest.front() == u'=' && Trim(rest.substr(1)).rfind(u"hex", 0) == 0;
}

std::u16string Quote(const std::u16string& s, bool lineEscapes = false)
{
    std::u16string out = u"\"";
    for (char16_t c : s)
    {
        if (lineEscapes && (c == u'\r' || c == u'\n'))
        {
            out += c == u'\r' ? u"\\r" : u"\\n";
            continue;
        }
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out + u"\"";
}

// True when REG_SZ bytes are one text with its terminator that a quoted string keeps exactly.
bool IsPlainString(const std::string& bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2)
        return false;
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), bytes.size());
    if (units.back() != u'\0')
        return false;
    units.pop_back();
    return units.find_first_of(std::u16string(u"\0\r\n", 3)) == std::u16string::npos;
}

void AppendHex(std::u16string& line, std::u16string& out, const std::string& bytes)
{
    char buffer[4];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(bytes[i]));
        line += text::FromUtf8(buffer);
        if (i + 1 < bytes.size())
        {
            line += u',';
            if (line.size() >= kWrapColumn)
            {
                out += line + u"\\\r\n";
                line = u"  ";
            }
        }
    }
}
} // namespace

bool ParseRegFile(const std::string& file, std::vector<RegChange>& changes, std::string& error)
{
    std::u16string text;
    if (!Decode(file, text, error))
        return false;
    auto lines = Lines(text);
    size_t first = 0;
    while (first < lines.size() && Trim(lines[first]).empty())
        ++first;
    const std::u16string_view header = first < lines.size() ? Trim(lines[first]) : std::u16string_view();
    const bool ansi = header == kAnsiHeader;
    if (header != kHeader && !ansi)
    {
        error = "line 1: the file does not begin with \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"";
        return false;
    }
    bool haveKey = false;
    KeyPath current;
    for (size_t i = first + 1; i < lines.size(); ++i)
    {
        size_t number = i + 1;
        std::u16string line(Trim(lines[i]));
        while (!line.empty() && line.back() == u'\\' && IsHexData(line) && i + 1 < lines.size())
        {
            line.pop_back();
            line += Trim(lines[++i]);
        }
        auto fail = [&](const std::string& what)
        {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (line.find(u'\0') != std::u16string::npos)
            return fail("the line holds a NUL character, which would cut its name or data short");
        if (line.empty() || line.front() == u';')
            continue;
        if (line.front() == u'[')
        {
            if (line.back() != u']')
                return fail("a key line must end with ']'");
            bool remove = line.size() > 1 && line[1] == u'-';
            std::u16string_view name = std::u16string_view(line).substr(remove ? 2 : 1);
            name.remove_suffix(1);
            RegChange change;
            if (!ParseKeyPath(name, change.key))
                return fail("unknown root or malformed key name");
            change.kind = remove ? RegChange::DeleteKey : RegChange::CreateKey;
            haveKey = !remove;
            current = change.key;
            changes.push_back(std::move(change));
            continue;
        }
        if (!haveKey)
            return fail("a value line needs a key line before it");
        RegChange change;
        change.key = current;
        if (line.front() != u'@' && line.front() != u'"')
            return fail("a value line begins with '@' or a quoted name");
        size_t pos = AfterValueName(line, change.name);
        if (pos == std::u16string_view::npos)
            return fail("the value name has no closing quote");
        if (std::string problem = ValueNameProblem(change.name); !problem.empty())
            return fail("invalid value name: " + problem);
        std::u16string_view rest = Trim(std::u16string_view(line).substr(pos));
        if (rest.empty() || rest.front() != u'=')
            return fail("'=' expected after the value name");
        if (std::string what; !ReadData(rest.substr(1), change, ansi, what))
            return fail(what.empty() ? "malformed value data" : what);
        changes.push_back(std::move(change));
    }
    return true;
}

void AppendKeySection(std::u16string& out, const std::u16string& fullName,
                      const std::vector<ValueData>& values)
{
    out += u"[" + fullName + u"]\r\n";
    for (const auto& v : values)
    {
        std::u16string line = v.name.empty() ? u"@=" : Quote(v.name, true) + u"=";
        if (v.type == REG_SZ && IsPlainString(v.bytes))
        {
            line += Quote(StringOf(v.bytes));
        }
        else if (v.type == REG_DWORD && v.bytes.size() == 4)
        {
            uint32_t d;
            std::memcpy(&d, v.bytes.data(), 4);
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "dword:%08x", d);
            line += text::FromUtf8(buffer);
        }
        else
        {
            char buffer[24];
            if (v.type == REG_BINARY)
                std::snprintf(buffer, sizeof buffer, "hex:");
            else
                std::snprintf(buffer, sizeof buffer, "hex(%x):", v.type);
            line += text::FromUtf8(buffer);
            AppendHex(line, out, v.bytes);
        }
        out += line + u"\r\n";
    }
    out += u"\r\n";
}

std::u16string RegFileHeader()
{
    return std::u16string(kHeader) + u"\r\n\r\n";
}

std::string EncodeRegFile(const std::u16string& text)
{
    return std::string("\xFF\xFE", 2) + BytesOf(text);
}
} // namespace winsim::tool::reg
