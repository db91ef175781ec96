#include "Guid.h"

#include <objbase.h>

namespace
{
constexpr int kTextBufferLength = 50;
}

CGuid::CGuid() : m_guid(GUID_NULL)
{
}

CGuid::~CGuid() = default;

HRESULT CGuid::Generate()
{
    HRESULT hr = ::CoInitialize(nullptr);
    if (FAILED(hr))
        return hr;
    GUID guid{};
    hr = ::CoCreateGuid(&guid);
    if (SUCCEEDED(hr))
        m_guid = guid;
    ::CoUninitialize();
    return hr;
}

const GUID* CGuid::GetGuid() const
{
    return &m_guid;
}

std::u16string CGuid::GetString() const
{
    return GuidToString(m_guid);
}

bool CGuid::FromString(LPCWSTR text, GUID& guid)
{
    if (!text || !*text)
        return false;
    GUID parsed{};
    if (::CLSIDFromString(text, &parsed) != S_OK)
        return false;
    guid = parsed;
    return true;
}

bool CGuid::ToString(const GUID* guid, std::u16string& text)
{
    text = guid ? GuidToString(*guid) : std::u16string();
    return !text.empty();
}

std::u16string GuidToString(const GUID& guid)
{
    WCHAR buffer[kTextBufferLength] = {};
    ::StringFromGUID2(guid, buffer, kTextBufferLength);
    return buffer;
}
