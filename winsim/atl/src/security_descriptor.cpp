#include "atlcom.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace ATL
{
HRESULT CSecurityDescriptor::GetCurrentUserSID(PSID* ppSid)
{
    if (!ppSid)
        return E_POINTER;
    *ppSid = nullptr;
    HANDLE token = nullptr;
    if (!OpenProcessToken(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)), TOKEN_QUERY, &token))
        return HRESULT_FROM_WIN32(GetLastError());
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> info(size);
    HRESULT hr = S_OK;
    if (!GetTokenInformation(token, TokenUser, info.data(), size, &size))
    {
        hr = HRESULT_FROM_WIN32(GetLastError());
    }
    else
    {
        PSID user = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
        DWORD length = GetLengthSid(user);
        *ppSid = std::malloc(length);
        if (*ppSid)
            std::memcpy(*ppSid, user, length);
        else
            hr = E_OUTOFMEMORY;
    }
    CloseHandle(token);
    return hr;
}
} // namespace ATL
