// Security descriptors in SDDL text: "O:BAG:SYD:P(A;CI;KA;;;BA)(D;;0x10000;;;WD)" and back.
#include <sddl.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "core/text.h"
#include "security/sddl_text.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <span>

namespace winsim::security::sddl
{
namespace
{
struct Code
{
    const char16_t* text;
    DWORD value;
};

// Whole masks that have a name of their own, tried first when writing.
constexpr Code kNamedMasks[] = {
    {u"FA", 0x001F01FF}, {u"FR", 0x00120089}, {u"FW", 0x00120116}, {u"FX", 0x001200A0},
    {u"KA", 0x000F003F}, {u"KR", 0x00020019}, {u"KW", 0x00020006}, {u"KX", 0x00020019},
};

// Single rights, in the order they are written.
constexpr Code kRights[] = {
    {u"GA", GENERIC_ALL}, {u"GR", GENERIC_READ}, {u"GW", GENERIC_WRITE}, {u"GX", GENERIC_EXECUTE},
    {u"CC", 0x0001},      {u"DC", 0x0002},       {u"LC", 0x0004},        {u"SW", 0x0008},
    {u"RP", 0x0010},      {u"WP", 0x0020},       {u"DT", 0x0040},        {u"LO", 0x0080},
    {u"CR", 0x0100},      {u"SD", DELETE},       {u"RC", READ_CONTROL},  {u"WD", WRITE_DAC},
    {u"WO", WRITE_OWNER},
};

// The rights of a mandatory label, written instead of the single rights in its entries.
constexpr Code kLabelRights[] = {
    {u"NW", SYSTEM_MANDATORY_LABEL_NO_WRITE_UP},
    {u"NR", SYSTEM_MANDATORY_LABEL_NO_READ_UP},
    {u"NX", SYSTEM_MANDATORY_LABEL_NO_EXECUTE_UP},
};

constexpr Code kAceTypes[] = {
    {u"A", ACCESS_ALLOWED_ACE_TYPE},         {u"D", ACCESS_DENIED_ACE_TYPE},
    {u"AU", SYSTEM_AUDIT_ACE_TYPE},          {u"OA", ACCESS_ALLOWED_OBJECT_ACE_TYPE},
    {u"OD", ACCESS_DENIED_OBJECT_ACE_TYPE},  {u"OU", SYSTEM_AUDIT_OBJECT_ACE_TYPE},
    {u"ML", SYSTEM_MANDATORY_LABEL_ACE_TYPE},
};

constexpr Code kAceFlags[] = {
    {u"OI", OBJECT_INHERIT_ACE},           {u"CI", CONTAINER_INHERIT_ACE}, {u"NP", NO_PROPAGATE_INHERIT_ACE},
    {u"IO", INHERIT_ONLY_ACE},             {u"ID", INHERITED_ACE},         {u"SA", SUCCESSFUL_ACCESS_ACE_FLAG},
    {u"FA", FAILED_ACCESS_ACE_FLAG},
};

// Flags of a list, each with the bit it has in the control of the DACL and of the SACL.
struct ListFlag
{
    const char16_t* text;
    WORD dacl;
    WORD sacl;
};
constexpr ListFlag kListFlags[] = {
    {u"P", SE_DACL_PROTECTED, SE_SACL_PROTECTED},
    {u"AR", SE_DACL_AUTO_INHERIT_REQ, SE_SACL_AUTO_INHERIT_REQ},
    {u"AI", SE_DACL_AUTO_INHERITED, SE_SACL_AUTO_INHERITED},
};

constexpr std::u16string_view kNoAccessControl = u"NO_ACCESS_CONTROL";

bool StartsWith(std::u16string_view text, size_t pos, std::u16string_view word)
{
    return text.substr(pos, word.size()) == word;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

void SkipBlanks(std::u16string_view text, size_t& pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
}

// The field of an entry up to the next ';' or ')'. Blanks before a field are skipped; any
// other blank is part of the field, so an entry with a blank after its type or rights is refused.
std::u16string_view Field(std::u16string_view text, size_t& pos)
{
    SkipBlanks(text, pos);
    size_t end = pos;
    while (end < text.size() && text[end] != u';' && text[end] != u')')
        ++end;
    auto field = text.substr(pos, end - pos);
    pos = end;
    return field;
}

bool ReadCodes(std::u16string_view field, const Code* codes, size_t count, DWORD& value)
{
    value = 0;
    for (size_t at = 0; at < field.size();)
    {
        bool found = false;
        for (size_t i = 0; i < count && !found; ++i)
        {
            std::u16string_view name(codes[i].text);
            if (StartsWith(field, at, name))
            {
                value |= codes[i].value;
                at += name.size();
                found = true;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// A number at field[at...] in the C rules: hexadecimal after "0x" or "0X", octal after a
// leading 0, else decimal; false when there is none or it needs more than 32 bits.
bool ReadNumber(std::u16string_view field, size_t& at, DWORD& value)
{
    int base = 10;
    if (field[at] == u'0')
    {
        base = 8;
        if (at + 2 < field.size() && (field[at + 1] == u'x' || field[at + 1] == u'X') &&
            text::HexDigit(field[at + 2]) >= 0)
        {
            base = 16;
            at += 2;
        }
    }
    auto digit = [&](char16_t c) {
        int d = text::HexDigit(c);
        return d >= 0 && d < base ? d : -1;
    };
    const size_t start = at;
    uint64_t number = 0;
    for (; at < field.size() && digit(field[at]) >= 0; ++at)
    {
        number = number * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit(field[at]));
        if (number > 0xFFFFFFFFu)
            return false;
    }
    value = static_cast<DWORD>(number);
    return at > start;
}

// The rights: numbers and two-letter codes (single rights or named masks), in any mix.
bool ReadMask(std::u16string_view field, DWORD& mask)
{
    if (field.empty())
        return false;
    mask = 0;
    for (size_t at = 0; at < field.size();)
    {
        DWORD value = 0;
        if (field[at] >= u'0' && field[at] <= u'9')
        {
            // A number ends where its digits do; "09" is no octal number.
            if (!ReadNumber(field, at, value) || (at < field.size() && field[at] >= u'0' && field[at] <= u'9'))
                return false;
            mask |= value;
            continue;
        }
        if (at + 2 > field.size())
            return false;
        auto code = field.substr(at, 2);
        bool found = ReadCodes(code, kRights, std::size(kRights), value) ||
                     ReadCodes(code, kLabelRights, std::size(kLabelRights), value);
        for (const auto& n : kNamedMasks)
            if (code == n.text)
                value = n.value, found = true;
        if (!found)
            return false;
        mask |= value;
        at += 2;
    }
    return true;
}

std::u16string MaskText(DWORD mask, BYTE aceType)
{
    bool label = aceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE;
    for (const auto& n : kNamedMasks)
        if (mask == n.value && !label)
            return n.text;
    std::u16string text;
    DWORD left = mask;
    for (const auto& r : label ? std::span<const Code>(kLabelRights) : std::span<const Code>(kRights))
    {
        if (left & r.value)
        {
            text += r.text;
            left &= ~r.value;
        }
    }
    if (left == 0 && !text.empty())
        return text;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%x", mask);
    return std::u16string(buffer, buffer + std::strlen(buffer));
}

bool ReadGuid(std::u16string_view field, std::optional<GUID>& out)
{
    if (field.empty())
    {
        out.reset();
        return true;
    }
    if (field.size() != 36)
        return false;
    std::string s(field.begin(), field.end());
    unsigned int d1, d2, d3, b[8];
    if (std::sscanf(s.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                    &b[4], &b[5], &b[6], &b[7]) != 11)
        return false;
    GUID g{};
    g.Data1 = d1;
    g.Data2 = static_cast<USHORT>(d2);
    g.Data3 = static_cast<USHORT>(d3);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<UCHAR>(b[i]);
    out = g;
    return true;
}

std::u16string GuidText(const std::optional<GUID>& g)
{
    if (!g)
        return {};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g->Data1, g->Data2,
                  g->Data3, g->Data4[0], g->Data4[1], g->Data4[2], g->Data4[3], g->Data4[4], g->Data4[5],
                  g->Data4[6], g->Data4[7]);
    return std::u16string(buffer, buffer + std::strlen(buffer));
}

// "(type;flags;rights;object;inherited object;sid)" at text[pos] == '('.
bool ReadAce(std::u16string_view text, size_t& pos, Ace& ace)
{
    ++pos;
    DWORD value;
    auto expect = [&](char16_t c) {
        if (pos >= text.size() || text[pos] != c)
            return false;
        ++pos;
        return true;
    };
    auto typeField = Field(text, pos);
    bool typeFound = false;
    for (const auto& t : kAceTypes)
        if (typeField == t.text)
            ace.type = static_cast<BYTE>(t.value), typeFound = true;
    if (!typeFound || !expect(u';'))
        return false;
    if (!ReadCodes(Field(text, pos), kAceFlags, std::size(kAceFlags), value) || !expect(u';'))
        return false;
    ace.flags = static_cast<BYTE>(value);
    if (!ReadMask(Field(text, pos), ace.mask) || !expect(u';'))
        return false;
    if (!ReadGuid(Field(text, pos), ace.objectType) || !expect(u';'))
        return false;
    if (!ReadGuid(Field(text, pos), ace.inheritedObjectType) || !expect(u';'))
        return false;
    if ((ace.objectType || ace.inheritedObjectType) && !IsObjectAceType(ace.type))
        return false;
    auto sidField = Field(text, pos);
    size_t at = 0;
    auto sid = ReadSid(sidField, at);
    SkipBlanks(sidField, at); // the entry's end may follow blanks
    if (!sid || at != sidField.size() || !expect(u')'))
        return false;
    ace.sid = std::move(*sid);
    return true;
}

// The flags and entries of a list after "D:" or "S:": ERROR_INVALID_ACL for a malformed
// entry, ERROR_INVALID_PARAMETER for entries after NO_ACCESS_CONTROL.
DWORD ReadList(std::u16string_view text, size_t& pos, bool dacl, Descriptor& d)
{
    WORD control = 0;
    bool nullList = false;
    SkipBlanks(text, pos);
    while (pos < text.size() && text[pos] != u'(')
    {
        if (StartsWith(text, pos, kNoAccessControl))
        {
            nullList = true;
            pos += kNoAccessControl.size();
            continue;
        }
        bool found = false;
        for (const auto& f : kListFlags)
        {
            std::u16string_view name(f.text);
            if (StartsWith(text, pos, name))
            {
                control |= dacl ? f.dacl : f.sacl;
                pos += name.size();
                found = true;
                break;
            }
        }
        if (!found)
            break;
        SkipBlanks(text, pos);
    }
    std::vector<Ace> aces;
    while (pos < text.size() && text[pos] == u'(')
    {
        Ace ace;
        if (!ReadAce(text, pos, ace))
            return ERROR_INVALID_ACL;
        aces.push_back(std::move(ace));
        SkipBlanks(text, pos);
    }
    if (nullList && !aces.empty())
        return ERROR_INVALID_PARAMETER;
    d.control = static_cast<WORD>(d.control | control);
    auto& present = dacl ? d.daclPresent : d.saclPresent;
    auto& list = dacl ? d.dacl : d.sacl;
    present = true;
    if (nullList)
        list.reset();
    else
        list = EncodeAcl(aces);
    return ERROR_SUCCESS;
}

std::u16string ListText(const std::vector<BYTE>& acl, WORD control, bool dacl)
{
    std::u16string text;
    for (const auto& f : kListFlags)
        if (control & (dacl ? f.dacl : f.sacl))
            text += f.text;
    for (const auto& ace : DecodeAcl(acl.data()))
    {
        text += u"(";
        for (const auto& t : kAceTypes)
            if (t.value == ace.type)
                text += t.text;
        text += u";";
        for (const auto& f : kAceFlags)
            if (ace.flags & f.value)
                text += f.text;
        text += u";" + MaskText(ace.mask, ace.type) + u";" + GuidText(ace.objectType) + u";" +
                GuidText(ace.inheritedObjectType) + u";" + SidText(ace.sid.data()) + u")";
    }
    return text;
}
} // namespace

DWORD ParseDescriptor(std::u16string_view text, Descriptor& d)
{
    d = Descriptor{};
    size_t pos = 0;
    bool seen[4] = {};
    while (pos < text.size())
    {
        if (IsBlank(text[pos]))
        {
            ++pos;
            continue;
        }
        if (pos + 2 > text.size() || text[pos + 1] != u':')
            return ERROR_INVALID_PARAMETER;
        char16_t part = text[pos];
        pos += 2;
        int index = part == u'O' ? 0 : part == u'G' ? 1 : part == u'D' ? 2 : part == u'S' ? 3 : -1;
        if (index < 0 || seen[index])
            return ERROR_INVALID_PARAMETER;
        seen[index] = true;
        if (index < 2)
        {
            SkipBlanks(text, pos);
            auto sid = ReadSid(text, pos);
            if (!sid)
                return ERROR_INVALID_PARAMETER;
            (index == 0 ? d.owner : d.group) = std::move(*sid);
        }
        else if (DWORD error = ReadList(text, pos, index == 2, d))
        {
            return error;
        }
    }
    return ERROR_SUCCESS;
}

std::optional<Descriptor> ParseDescriptor(std::u16string_view text)
{
    Descriptor d;
    if (ParseDescriptor(text, d) != ERROR_SUCCESS)
        return std::nullopt;
    return d;
}

bool FormatDescriptor(const Descriptor& d, SECURITY_INFORMATION what, std::u16string& text)
{
    text.clear();
    if ((what & OWNER_SECURITY_INFORMATION) && d.owner)
        text += u"O:" + SidText(d.owner->data());
    if ((what & GROUP_SECURITY_INFORMATION) && d.group)
        text += u"G:" + SidText(d.group->data());
    if ((what & DACL_SECURITY_INFORMATION) && d.daclPresent)
    {
        if (!d.dacl)
            return false;
        text += u"D:" + ListText(*d.dacl, d.control, true);
    }
    if ((what & SACL_SECURITY_INFORMATION) && d.saclPresent)
    {
        if (!d.sacl)
            return false;
        text += u"S:" + ListText(*d.sacl, d.control, false);
    }
    return true;
}
} // namespace winsim::security::sddl

using namespace winsim::security;
using winsim::Fail;
using winsim::Succeed;

BOOL ConvertSecurityDescriptorToStringSecurityDescriptorW(PSECURITY_DESCRIPTOR SecurityDescriptor,
                                                          DWORD RequestedStringSDRevision,
                                                          SECURITY_INFORMATION SecurityInformation,
                                                          LPWSTR* StringSecurityDescriptor,
                                                          PULONG StringSecurityDescriptorLen)
{
    if (!SecurityDescriptor || !StringSecurityDescriptor)
        return Fail(ERROR_INVALID_PARAMETER);
    if (RequestedStringSDRevision != SDDL_REVISION_1)
        return Fail(ERROR_UNKNOWN_REVISION);
    Descriptor d;
    if (!ReadDescriptor(SecurityDescriptor, d))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    std::u16string text;
    if (!sddl::FormatDescriptor(d, SecurityInformation, text))
        return Fail(ERROR_INVALID_ACL);
    size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    auto out = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, bytes));
    if (!out)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(out, text.c_str(), bytes);
    *StringSecurityDescriptor = out;
    if (StringSecurityDescriptorLen)
        *StringSecurityDescriptorLen = static_cast<ULONG>(text.size() + 1);
    return Succeed();
}

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                          DWORD StringSDRevision,
                                                          PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                          PULONG SecurityDescriptorSize)
{
    if (!StringSecurityDescriptor || !SecurityDescriptor)
        return Fail(ERROR_INVALID_PARAMETER);
    if (StringSDRevision != SDDL_REVISION_1)
        return Fail(ERROR_UNKNOWN_REVISION);
    Descriptor d;
    if (DWORD error = sddl::ParseDescriptor(StringSecurityDescriptor, d))
        return Fail(error);
    std::vector<BYTE> bytes = SelfRelative(d);
    void* block = LocalCopy(bytes);
    if (!block)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    *SecurityDescriptor = block;
    if (SecurityDescriptorSize)
        *SecurityDescriptorSize = static_cast<ULONG>(bytes.size());
    return Succeed();
}

WINSIM_EXPORT("advapi32.dll", ConvertSecurityDescriptorToStringSecurityDescriptorW);
WINSIM_EXPORT("advapi32.dll", ConvertStringSecurityDescriptorToSecurityDescriptorW);
