// ATL's exception: an HRESULT thrown by value, and the helpers that throw it.
#pragma once

#include <windows.h>

namespace ATL
{
class CAtlException
{
public:
    CAtlException() noexcept : m_hr(E_FAIL) {}
    CAtlException(HRESULT hr) noexcept : m_hr(hr) {}
    operator HRESULT() const noexcept { return m_hr; }

    HRESULT m_hr;
};

[[noreturn]] void AtlThrow(HRESULT hr);
// Throws the HRESULT of the thread's last error (E_FAIL when it is 0).
[[noreturn]] void AtlThrowLastWin32();
} // namespace ATL
