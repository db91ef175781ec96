#include "reg_text.h"

#include "core/text.h"
#include "registry/names.h"

#include <cstdio>
#include <cstring>
#include <span>

namespace winsim::tool::reg
{
namespace
{
struct Root
{
    const char16_t* shortName;
    const char16_t* longName;
    HKEY key;
};

const Root kRoots[] = {
    {u"HKLM", u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {u"HKCU", u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {u"HKCR", u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {u"HKU", u"HKEY_USERS", HKEY_USERS},
    {u"HKCC", u"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};

struct TypeEntry
{
    const char* name;
    DWORD type;
};

const TypeEntry kTypes[] = {
    {"REG_NONE", REG_NONE},         {"REG_SZ", REG_SZ},       {"REG_EXPAND_SZ", REG_EXPAND_SZ},
    {"REG_BINARY", REG_BINARY},     {"REG_DWORD", REG_DWORD}, {"REG_DWORD_BIG_ENDIAN", REG_DWORD_BIG_ENDIAN},
    {"REG_MULTI_SZ", REG_MULTI_SZ}, {"REG_QWORD", REG_QWORD},
};

bool ParseNumber(std::u16string_view text, unsigned long long max, unsigned long long& value)
{
    std::string narrow = text::ToUtf8(text);
    if (narrow.empty())
        return false;
    int base = 10;
    size_t start = 0;
    if (narrow.size() > 2 && narrow[0] == '0' && (narrow[1] == 'x' || narrow[1] == 'X'))
    {
        base = 16;
        start = 2;
    }
    value = 0;
    for (size_t i = start; i < narrow.size(); ++i)
    {
        int digit = HexDigit(static_cast<char16_t>(narrow[i]));
        if (digit >= base)
            digit = -1;
        if (digit < 0 || value > (max - static_cast<unsigned>(digit)) / static_cast<unsigned>(base))
            return false;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    return true;
}
} // namespace

bool ParseKeyPath(std::u16string_view text, KeyPath& path)
{
    size_t cut = text.find(u'\\');
    std::u16string_view root = text.substr(0, cut);
    std::u16string_view rest =
        cut == std::u16string_view::npos ? std::u16string_view() : text.substr(cut + 1);
    while (!rest.empty() && rest.back() == u'\\')
        rest.remove_suffix(1);
    if (!rest.empty() && rest.front() == u'\\')
        return false;
    for (const auto& r : kRoots)
    {
        if (text::EqualNoCase(root, r.shortName) || text::EqualNoCase(root, r.longName))
        {
            path = KeyPath{r.key, r.longName, std::u16string(rest)};
            return true;
        }
    }
    return false;
}

bool ParseType(std::string_view name, DWORD& type)
{
    for (const auto& t : kTypes)
    {
        if (text::EqualNoCase(name, t.name))
        {
            type = t.type;
            return true;
        }
    }
    return false;
}

// Types that are shown by name but not written with /t.
const TypeEntry kShownTypes[] = {
    {"REG_LINK", REG_LINK},
    {"REG_RESOURCE_LIST", REG_RESOURCE_LIST},
    {"REG_FULL_RESOURCE_DESCRIPTOR", REG_FULL_RESOURCE_DESCRIPTOR},
    {"REG_RESOURCE_REQUIREMENTS_LIST", REG_RESOURCE_REQUIREMENTS_LIST},
};

std::string TypeName(DWORD type)
{
    for (const auto& table : {std::span<const TypeEntry>(kTypes), std::span<const TypeEntry>(kShownTypes)})
        for (const auto& t : table)
            if (t.type == type)
                return t.name;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "REG_0x%x", type);
    return buffer;
}

std::u16string StringOf(const std::string& bytes)
{
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    return units.substr(0, units.find(u'\0'));
}

std::string BytesOf(std::u16string_view text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

bool ParseData(DWORD type, std::u16string_view text, std::u16string_view separator, std::string& bytes,
               std::string& error)
{
    bytes.clear();
    switch (type)
    {
    case REG_SZ:
    case REG_EXPAND_SZ:
        bytes = BytesOf(text) + std::string(2, '\0');
        return true;
    case REG_MULTI_SZ:
    {
        std::u16string units;
        size_t start = 0;
        while (start <= text.size() && !text.empty())
        {
            size_t end = separator.empty() ? std::u16string_view::npos : text.find(separator, start);
            std::u16string_view item =
                text.substr(start, end == std::u16string_view::npos ? end : end - start);
            if (item.empty() && start == text.size())
                break; // a separator at the end ends the list
            if (item.empty())
            {
                error = "ERROR: Invalid syntax: an empty string inside REG_MULTI_SZ data.";
                return false;
            }
            units += item;
            units += u'\0';
            if (end == std::u16string_view::npos)
                break;
            start = end + separator.size();
        }
        units += u'\0';
        bytes = BytesOf(units);
        return true;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
    case REG_QWORD:
    {
        bool wide = type == REG_QWORD;
        unsigned long long value = 0;
        if (!ParseNumber(text, wide ? ~0ULL : 0xFFFFFFFFULL, value))
        {
            error =
                "ERROR: Invalid syntax: " + TypeName(type) + " data must be a number in decimal or 0x hex.";
            return false;
        }
        if (type == REG_DWORD_BIG_ENDIAN)
            value = __builtin_bswap32(static_cast<uint32_t>(value));
        bytes.assign(reinterpret_cast<const char*>(&value), wide ? 8 : 4);
        return true;
    }
    case REG_BINARY:
    case REG_NONE:
    {
        if (text.size() % 2)
        {
            error = "ERROR: Invalid syntax: binary data needs pairs of hex digits.";
            return false;
        }
        for (size_t i = 0; i < text.size(); i += 2)
        {
            int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
            if (hi < 0 || lo < 0)
            {
                error = "ERROR: Invalid syntax: binary data needs pairs of hex digits.";
                return false;
            }
            bytes += static_cast<char>(hi * 16 + lo);
        }
        return true;
    }
    default:
        error = "ERROR: Invalid syntax: unsupported type.";
        return false;
    }
}

std::string FormatData(DWORD type, const std::string& bytes)
{
    char buffer[32];
    switch (type)
    {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return text::ToUtf8(StringOf(bytes));
    case REG_MULTI_SZ:
    {
        std::u16string units(bytes.size() / 2, u'\0');
        std::memcpy(units.data(), bytes.data(), units.size() * 2);
        while (!units.empty() && units.back() == u'\0')
            units.pop_back();
        std::string out;
        for (char16_t c : units)
            out += c == u'\0' ? std::string("\\0") : text::ToUtf8(std::u16string_view(&c, 1));
        return out;
    }
    case REG_DWORD:
        if (bytes.size() == 4)
        {
            uint32_t v;
            std::memcpy(&v, bytes.data(), 4);
            std::snprintf(buffer, sizeof buffer, "0x%x", v);
            return buffer;
        }
        break;
    case REG_QWORD:
        if (bytes.size() == 8)
        {
            unsigned long long v;
            std::memcpy(&v, bytes.data(), 8);
            std::snprintf(buffer, sizeof buffer, "0x%llx", v);
            return buffer;
        }
        break;
    default:
        break;
    }
    std::string out;
    for (unsigned char b : bytes)
    {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        out += buffer;
    }
    return out;
}
std::string ValueNameProblem(std::u16string_view name)
{
    if (name.size() <= registry::kMaxValueNameLength)
        return {};
    return "the name is " + std::to_string(name.size()) + " characters long; a value name has at most " +
           std::to_string(registry::kMaxValueNameLength);
}
} // namespace winsim::tool::reg
