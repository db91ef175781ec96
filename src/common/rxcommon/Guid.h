// A GUID with its braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", the form of the
// stored records' identifiers.
#pragma once

#include <windows.h>

#include <string>

class CGuid
{
public:
    // GUID_NULL.
    CGuid();
    virtual ~CGuid();

    // A new GUID, drawn inside COM entered for the call: S_OK (0), or the failure of
    // CoInitialize or CoCreateGuid, the held GUID unchanged.
    HRESULT Generate();
    const GUID* GetGuid() const;
    std::u16string GetString() const;

    // The GUID of a braced text: false, the output unchanged, for an empty text or any text
    // CLSIDFromString does not accept with S_OK.
    static bool FromString(LPCWSTR text, GUID& guid);
    // The braced form into text; true when it is not empty.
    static bool ToString(const GUID* guid, std::u16string& text);

private:
    GUID m_guid;
};

// The braced form of a GUID.
std::u16string GuidToString(const GUID& guid);
