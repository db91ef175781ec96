#include "IdGenerator.h"

#include "Guid.h"
#include "KvComn_DebugLog.h"
#include "RX_ResultCodes.h"

#include <objbase.h>

namespace Level = KvCommon::TraceLevel;

namespace RX::Utility
{
namespace
{
// Draws until a candidate is free, the attempts run out or a draw fails.
HRESULT Draw(std::u16string& out, DWORD length, const IsConflict& conflict, DWORD attempts)
{
    for (DWORD attempt = 0;;)
    {
        GUID guid{};
        const HRESULT hr = ::CoCreateGuid(&guid);
        if (FAILED(hr))
        {
            KVTRACE(Level::Failure, u"*** RX::Utility::IdGenerator() - ::CoCreateGuid() failed. [0x%08x]", hr);
            return hr;
        }
        const std::u16string text = GuidToString(guid);
        const size_t full = text.size() - 2;
        const size_t used = (length == 0 || length > full) ? full : length;
        std::u16string candidate = text.substr(1, used);
        if (!conflict(candidate))
        {
            out = std::move(candidate);
            return RX::Result::kSuccess;
        }
        if (++attempt >= attempts)
        {
            out.clear();
            return RX::Result::kNoFreeIdentifier;
        }
    }
}
} // namespace

bool NoCheck::operator()(const std::u16string&) const
{
    return false;
}

HRESULT IdGenerator(std::u16string& out, DWORD length, const IsConflict& conflict, DWORD attempts)
{
    const HRESULT hr = ::CoInitialize(nullptr);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** RX::Utility::IdGenerator() - ::CoInitialize() failed. [0x%08x]", hr);
        return hr;
    }
    HRESULT result = RX::Result::kFailed;
    try
    {
        result = Draw(out, length, conflict, attempts == 0 ? 1 : attempts);
    }
    catch (...)
    {
        KVTRACE(Level::Failure, u"*** RX::Utility::IdGenerator() - Got Unknown Exception.");
    }
    ::CoUninitialize();
    return result;
}
} // namespace RX::Utility
