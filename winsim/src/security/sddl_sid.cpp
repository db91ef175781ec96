// SIDs in SDDL text: the aliases, and ConvertSidToStringSidW / ConvertStringSidToSidW.
#include <sddl.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "core/text.h"
#include "security/accounts.h"
#include "security/sddl_text.h"

#include <cstring>

namespace winsim::security::sddl
{
namespace
{
struct Alias
{
    char16_t name[3];
    uint64_t authority;
    DWORD sub0;
    DWORD sub1; // 0: none
};

constexpr Alias kAliases[] = {
    {u"WD", 1, 0, 0},        {u"CO", 3, 0, 0},        {u"CG", 3, 1, 0},        {u"OW", 3, 4, 0},
    {u"NU", 5, 2, 0},        {u"IU", 5, 4, 0},        {u"SU", 5, 6, 0},        {u"AN", 5, 7, 0},
    {u"ED", 5, 9, 0},        {u"PS", 5, 10, 0},       {u"AU", 5, 11, 0},       {u"RC", 5, 12, 0},
    {u"SY", 5, 18, 0},       {u"LS", 5, 19, 0},       {u"NS", 5, 20, 0},       {u"WR", 5, 33, 0},
    {u"BA", 5, 32, 544},     {u"BU", 5, 32, 545},     {u"BG", 5, 32, 546},     {u"PU", 5, 32, 547},
    {u"AO", 5, 32, 548},     {u"SO", 5, 32, 549},     {u"PO", 5, 32, 550},     {u"BO", 5, 32, 551},
    {u"RE", 5, 32, 552},     {u"RU", 5, 32, 554},     {u"RD", 5, 32, 555},     {u"NO", 5, 32, 556},
    {u"MU", 5, 32, 558},     {u"LU", 5, 32, 559},     {u"IS", 5, 32, 568},     {u"CY", 5, 32, 569},
    {u"ER", 5, 32, 573},     {u"LW", 16, 0x1000, 0},  {u"ME", 16, 0x2000, 0},  {u"HI", 16, 0x3000, 0},
    {u"SI", 16, 0x4000, 0},
};

SidBytes AliasSid(const Alias& a)
{
    if (a.sub1)
        return MakeSid(a.authority, {a.sub0, a.sub1});
    return MakeSid(a.authority, {a.sub0});
}

// The machine's own accounts that have an alias: its Administrator and its Guest.
struct AccountAlias
{
    char16_t name[3];
    DWORD rid;
};
constexpr AccountAlias kAccountAliases[] = {{u"LA", DOMAIN_USER_RID_ADMIN}, {u"LG", DOMAIN_USER_RID_GUEST}};

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Where "S-1-5-32-544" ends in text that goes on with the next part ("S-1-5-32-544D:..."):
// each number is decimal, or "0x" (or "0X") and hexadecimal digits.
size_t SidTextEnd(std::u16string_view text, size_t pos)
{
    size_t end = pos + 2;
    while (end < text.size() && IsDigit(text[end]))
    {
        bool hex = end + 2 < text.size() && text[end] == u'0' && (text[end + 1] == u'x' || text[end + 1] == u'X');
        if (hex)
            end += 2;
        while (end < text.size() && (hex ? text::HexDigit(text[end]) >= 0 : IsDigit(text[end])))
            ++end;
        if (end + 1 >= text.size() || text[end] != u'-' || !IsDigit(text[end + 1]))
            break;
        ++end;
    }
    return end;
}
} // namespace

std::optional<SidBytes> ReadSid(std::u16string_view text, size_t& pos)
{
    if (pos + 1 < text.size() && (text[pos] == u'S' || text[pos] == u's') && text[pos + 1] == u'-')
    {
        size_t end = SidTextEnd(text, pos);
        auto sid = ParseSid(text.substr(pos, end - pos));
        if (sid)
            pos = end;
        return sid;
    }
    if (pos + 2 > text.size())
        return std::nullopt;
    // Aliases are matched without case: "wd" and "wD" are "WD".
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
    for (const auto& a : kAliases)
    {
        if (upper(text[pos]) == a.name[0] && upper(text[pos + 1]) == a.name[1])
        {
            pos += 2;
            return AliasSid(a);
        }
    }
    for (const auto& a : kAccountAliases)
    {
        if (upper(text[pos]) == a.name[0] && upper(text[pos + 1]) == a.name[1])
        {
            pos += 2;
            return Append(MachineSid(), a.rid);
        }
    }
    return std::nullopt;
}

std::u16string SidText(const void* sid)
{
    for (const auto& a : kAliases)
    {
        SidBytes known = AliasSid(a);
        if (SameSid(known.data(), sid))
            return a.name;
    }
    // Only a SID of the machine's domain (S-1-5-21-a-b-c-rid) can be one of its accounts.
    auto* bytes = static_cast<const BYTE*>(sid);
    DWORD first = 0;
    if (bytes[1] == 5)
        std::memcpy(&first, bytes + 8, sizeof first);
    if (first == SECURITY_NT_NON_UNIQUE)
        for (const auto& a : kAccountAliases)
            if (SameSid(Append(MachineSid(), a.rid).data(), sid))
                return a.name;
    return FormatSid(sid);
}
} // namespace winsim::security::sddl

using namespace winsim::security;
using winsim::Fail;
using winsim::Succeed;

BOOL ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid)
{
    if (!Sid || !StringSid)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!ValidSid(Sid))
        return Fail(ERROR_INVALID_SID);
    std::u16string text = FormatSid(Sid);
    auto out = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(WCHAR)));
    if (!out)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    *StringSid = out;
    return Succeed();
}

BOOL ConvertStringSidToSidW(LPCWSTR StringSid, PSID* Sid)
{
    if (!StringSid || !Sid)
        return Fail(ERROR_INVALID_PARAMETER);
    std::u16string_view text(StringSid);
    size_t pos = 0;
    auto sid = sddl::ReadSid(text, pos);
    if (!sid || pos != text.size())
        return Fail(ERROR_INVALID_SID);
    void* block = LocalCopy(*sid);
    if (!block)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    *Sid = block;
    return Succeed();
}

WINSIM_EXPORT("advapi32.dll", ConvertSidToStringSidW);
WINSIM_EXPORT("advapi32.dll", ConvertStringSidToSidW);
