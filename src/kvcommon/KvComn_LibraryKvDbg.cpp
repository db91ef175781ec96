#include "KvComn_LibraryKvDbg.h"

#include "KvComn_String.h"

namespace KvCommon::Library
{
KvDbg::KvDbg() : m_pfnKvDbgInitialize(nullptr), m_pfnKvDbgUninitialize(nullptr), m_pfnKvDbgTrace(nullptr)
{
    Bind(false, nullptr);
}

KvDbg::~KvDbg()
{
    UnInitializeLibrary(nullptr);
}

bool KvDbg::Initialize(const std::u16string& folder, DWORD* error)
{
    // Without a folder the name alone would load whatever library of that name the search
    // finds first.
    if (folder.empty())
    {
        if (error)
            *error = ERROR_BAD_ARGUMENTS;
        return false;
    }
    std::u16string path = folder;
    String::AddBackslash(path);
    path += u"KvDbg64.dll";
    if (InitializeLibrary(path.c_str(), false, error))
        return true;
    // Bound or not, a library that stays loaded here would refuse every later Initialize.
    if (IsLoaded() && !IsInitialized())
        Free(nullptr);
    return false;
}

bool KvDbg::Uninitialize(DWORD* error)
{
    return UnInitializeLibrary(error);
}

bool KvDbg::Bind(bool bind, DWORD* error)
{
    return BindExports(bind,
                       {{"KvDbgInitialize", m_pfnKvDbgInitialize},
                        {"KvDbgUninitialize", m_pfnKvDbgUninitialize},
                        {"KvDbgTrace", m_pfnKvDbgTrace}},
                       error);
}
} // namespace KvCommon::Library
