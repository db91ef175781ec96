#include "security/sid.h"

#include <cstring>

namespace winsim::security
{
namespace
{
const SID* AsSid(const void* p)
{
    return static_cast<const SID*>(p);
}

uint64_t AuthorityOf(const SID* sid)
{
    uint64_t value = 0;
    for (BYTE b : sid->IdentifierAuthority.Value)
        value = (value << 8) | b;
    return value;
}

std::u16string Decimal(uint64_t value)
{
    std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

// Reads a number at text[pos...]: decimal, or hexadecimal after "0x"; false when none.
bool ReadNumber(std::u16string_view text, size_t& pos, uint64_t limit, uint64_t& value)
{
    int base = 10;
    if (pos + 1 < text.size() && text[pos] == u'0' && (text[pos + 1] == u'x' || text[pos + 1] == u'X'))
    {
        base = 16;
        pos += 2;
    }
    size_t start = pos;
    value = 0;
    while (pos < text.size())
    {
        char16_t c = text[pos];
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        value = value * base + static_cast<uint64_t>(digit);
        if (value > limit)
            return false;
        ++pos;
    }
    return pos > start;
}
} // namespace

bool ValidSid(const void* p)
{
    if (!p)
        return false;
    const SID* sid = AsSid(p);
    return sid->Revision == SID_REVISION && sid->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

size_t SidLength(const void* p)
{
    return 8 + 4 * static_cast<size_t>(AsSid(p)->SubAuthorityCount);
}

SidBytes CopyOf(const void* sid)
{
    auto bytes = static_cast<const BYTE*>(sid);
    return SidBytes(bytes, bytes + SidLength(sid));
}

bool SameSid(const void* a, const void* b)
{
    size_t n = SidLength(a);
    return n == SidLength(b) && std::memcmp(a, b, n) == 0;
}

SidBytes MakeSid(uint64_t authority, const std::vector<DWORD>& subAuthorities)
{
    SidBytes bytes(8 + 4 * subAuthorities.size());
    bytes[0] = SID_REVISION;
    bytes[1] = static_cast<BYTE>(subAuthorities.size());
    for (int i = 0; i < 6; ++i)
        bytes[2 + i] = static_cast<BYTE>(authority >> (8 * (5 - i)));
    for (size_t i = 0; i < subAuthorities.size(); ++i)
        std::memcpy(&bytes[8 + 4 * i], &subAuthorities[i], 4);
    return bytes;
}

SidBytes MakeSid(uint64_t authority, std::initializer_list<DWORD> subAuthorities)
{
    return MakeSid(authority, std::vector<DWORD>(subAuthorities));
}

SidBytes Append(const SidBytes& domain, DWORD rid)
{
    SidBytes bytes = domain;
    bytes[1] = static_cast<BYTE>(bytes[1] + 1);
    bytes.resize(bytes.size() + 4);
    std::memcpy(&bytes[bytes.size() - 4], &rid, 4);
    return bytes;
}

std::u16string FormatSid(const void* p)
{
    const SID* sid = AsSid(p);
    std::u16string text = u"S-" + Decimal(sid->Revision) + u"-";
    uint64_t authority = AuthorityOf(sid);
    if (authority >= (uint64_t{1} << 32))
    {
        static const char16_t kHex[] = u"0123456789ABCDEF";
        text += u"0x";
        for (BYTE b : sid->IdentifierAuthority.Value)
        {
            text += kHex[b >> 4];
            text += kHex[b & 15];
        }
    }
    else
    {
        text += Decimal(authority);
    }
    for (BYTE i = 0; i < sid->SubAuthorityCount; ++i)
    {
        DWORD sub;
        std::memcpy(&sub, reinterpret_cast<const BYTE*>(p) + 8 + 4 * i, 4);
        text += u"-" + Decimal(sub);
    }
    return text;
}

std::optional<SidBytes> ParseSid(std::u16string_view text)
{
    if (text.size() < 4 || (text[0] != u'S' && text[0] != u's') || text[1] != u'-')
        return std::nullopt;
    size_t pos = 2;
    uint64_t revision, authority;
    if (!ReadNumber(text, pos, 255, revision) || revision != SID_REVISION)
        return std::nullopt;
    if (pos >= text.size() || text[pos] != u'-')
        return std::nullopt;
    ++pos;
    if (!ReadNumber(text, pos, (uint64_t{1} << 48) - 1, authority))
        return std::nullopt;
    // At least one sub-authority: "S-1-5" is no SID.
    std::vector<DWORD> subs;
    if (pos == text.size())
        return std::nullopt;
    while (pos < text.size())
    {
        if (text[pos] != u'-' || subs.size() == SID_MAX_SUB_AUTHORITIES)
            return std::nullopt;
        ++pos;
        uint64_t sub;
        if (!ReadNumber(text, pos, 0xFFFFFFFFu, sub))
            return std::nullopt;
        subs.push_back(static_cast<DWORD>(sub));
    }
    return MakeSid(authority, subs);
}

SidBytes WorldSid()
{
    return MakeSid(1, {SECURITY_WORLD_RID});
}

SidBytes LocalSystemSid()
{
    return MakeSid(5, {SECURITY_LOCAL_SYSTEM_RID});
}

SidBytes AdministratorsSid()
{
    return MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
}

SidBytes UsersSid()
{
    return MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS});
}
} // namespace winsim::security
