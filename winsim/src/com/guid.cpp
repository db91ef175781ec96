// CoCreateGuid, StringFromGUID2 and CLSIDFromString.
#include <combaseapi.h>

#include "core/builtin_modules.h"
#include "core/guarded.h"
#include "core/settings.h"
#include "core/text.h"

#include <cstring>
#include <sys/random.h>

namespace
{
constexpr int kBracedLength = 38;
constexpr char16_t kDigits[] = u"0123456789ABCDEF";

// The bytes of a GUID in the order its text shows them: Data1, Data2, Data3 as numbers,
// then the eight bytes of Data4.
void ToOrderedBytes(const GUID& guid, BYTE (&bytes)[16])
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(guid.Data1 >> (24 - 8 * i));
    bytes[4] = static_cast<BYTE>(guid.Data2 >> 8);
    bytes[5] = static_cast<BYTE>(guid.Data2);
    bytes[6] = static_cast<BYTE>(guid.Data3 >> 8);
    bytes[7] = static_cast<BYTE>(guid.Data3);
    std::memcpy(bytes + 8, guid.Data4, 8);
}

GUID FromOrderedBytes(const BYTE (&bytes)[16])
{
    GUID guid{};
    for (int i = 0; i < 4; ++i)
        guid.Data1 = (guid.Data1 << 8) | bytes[i];
    guid.Data2 = static_cast<USHORT>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<USHORT>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return guid;
}

// Where a dash stands in the braced form.
bool IsDashPosition(int position)
{
    return position == 9 || position == 14 || position == 19 || position == 24;
}

// Writes into `guid` the fields that the first `digits` digits of `bytes` complete: Data1,
// Data2, Data3, then each byte of Data4.
void PutCompleteFields(const BYTE (&bytes)[16], int digits, GUID& guid)
{
    const GUID parsed = FromOrderedBytes(bytes);
    if (digits >= 8)
        guid.Data1 = parsed.Data1;
    if (digits >= 12)
        guid.Data2 = parsed.Data2;
    if (digits >= 16)
        guid.Data3 = parsed.Data3;
    for (int i = 0; i < 8 && digits >= 18 + 2 * i; ++i)
        guid.Data4[i] = parsed.Data4[i];
}

// Reads the braced form into `guid`. Malformed text gives false, and `guid` holds the fields
// read before the malformed one, the others as they were, as Windows leaves them.
bool ParseBraced(LPCOLESTR text, GUID& guid)
{
    BYTE bytes[16] = {};
    int digits = 0;
    bool wellFormed = text[0] == u'{';
    for (int position = 1; wellFormed && position < kBracedLength - 1; ++position)
    {
        if (IsDashPosition(position))
        {
            wellFormed = text[position] == u'-';
            continue;
        }
        const int value = winsim::text::HexDigit(text[position]);
        wellFormed = value >= 0;
        if (!wellFormed)
            break;
        bytes[digits / 2] = static_cast<BYTE>((bytes[digits / 2] << 4) | value);
        ++digits;
    }
    PutCompleteFields(bytes, digits, guid);
    return wellFormed && text[kBracedLength - 1] == u'}' && text[kBracedLength] == u'\0';
}

HRESULT NewGuid(GUID* pguid)
{
    if (!pguid)
        return E_INVALIDARG;
    if (auto fault = winsim::settings::Dword(u"Faults", u"CoCreateGuid"); fault && *fault)
        return static_cast<HRESULT>(*fault);
    BYTE bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes)
    {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0)
            return E_FAIL;
        filled += static_cast<size_t>(got);
    }
    bytes[6] = static_cast<BYTE>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80); // variant 1
    *pguid = FromOrderedBytes(bytes);
    return S_OK;
}
} // namespace

HRESULT CoCreateGuid(GUID* pguid)
{
    return winsim::GuardedCom("com", "CoCreateGuid", [&] { return NewGuid(pguid); });
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax)
{
    if (!lpsz || cchMax < kBracedLength + 1)
        return 0;
    BYTE bytes[16];
    ToOrderedBytes(rguid, bytes);
    int digit = 0;
    lpsz[0] = u'{';
    for (int position = 1; position < kBracedLength - 1; ++position)
    {
        if (IsDashPosition(position))
        {
            lpsz[position] = u'-';
            continue;
        }
        const BYTE byte = bytes[digit / 2];
        lpsz[position] = kDigits[digit % 2 == 0 ? byte >> 4 : byte & 0x0F];
        ++digit;
    }
    lpsz[kBracedLength - 1] = u'}';
    lpsz[kBracedLength] = u'\0';
    return kBracedLength + 1;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid)
{
    if (!pclsid)
        return E_INVALIDARG;
    if (!lpsz)
    {
        *pclsid = GUID_NULL;
        return NOERROR;
    }
    return ParseBraced(lpsz, *pclsid) ? NOERROR : CO_E_CLASSSTRING;
}

WINSIM_EXPORT("ole32.dll", CoCreateGuid);
WINSIM_EXPORT("ole32.dll", StringFromGUID2);
WINSIM_EXPORT("ole32.dll", CLSIDFromString);
