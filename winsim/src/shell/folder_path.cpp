// SHGetKnownFolderPath and SHGetFolderPathW over the current user's profile.
#include <combaseapi.h>
#include <shlobj.h>
#include <knownfolders.h>

#include "core/builtin_modules.h"
#include "shell/profile_folders.h"

#include <cstring>

using namespace winsim;

namespace
{
struct CsidlFolder
{
    int csidl;
    const KNOWNFOLDERID& id;
};

const CsidlFolder kCsidlFolders[] = {
    {CSIDL_APPDATA, FOLDERID_RoamingAppData},
    {CSIDL_LOCAL_APPDATA, FOLDERID_LocalAppData},
};

constexpr int kCsidlFlags = 0xFF00;
} // namespace

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken, PWSTR* ppszPath)
{
    if (!ppszPath)
        return E_INVALIDARG;
    *ppszPath = nullptr;
    const auto path = shell::KnownFolder(rfid);
    if (!path || hToken)
        return E_INVALIDARG;
    const size_t bytes = (path->size() + 1) * sizeof(WCHAR);
    auto* buffer = static_cast<PWSTR>(CoTaskMemAlloc(bytes));
    if (!buffer)
        return E_OUTOFMEMORY;
    std::memcpy(buffer, path->c_str(), bytes);
    *ppszPath = buffer;
    return S_OK;
}

HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath)
{
    if (!pszPath || hToken)
        return E_INVALIDARG;
    for (const auto& folder : kCsidlFolders)
    {
        if (folder.csidl != (csidl & ~kCsidlFlags))
            continue;
        const std::u16string path = *shell::KnownFolder(folder.id);
        if (path.size() >= MAX_PATH)
            return E_INVALIDARG;
        std::memcpy(pszPath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
        return S_OK;
    }
    return E_INVALIDARG;
}

WINSIM_EXPORT("shell32.dll", SHGetKnownFolderPath);
WINSIM_EXPORT("shell32.dll", SHGetFolderPathW);
