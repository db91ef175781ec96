#include "atlexcept.h"

namespace ATL
{
void AtlThrow(HRESULT hr)
{
    throw CAtlException(hr);
}

void AtlThrowLastWin32()
{
    DWORD error = GetLastError();
    AtlThrow(error ? HRESULT_FROM_WIN32(error) : E_FAIL);
}
} // namespace ATL
