#include "RX_LibraryKvPfwApi.h"

#include "KvComn_DebugLog.h"
#include "KvComn_String.h"

namespace Level = KvCommon::TraceLevel;

namespace RX::Library
{
KvPfwApiLib::KvPfwApiLib()
{
    Bind(false, nullptr);
}

KvPfwApiLib::~KvPfwApiLib()
{
    UnInitializeLibrary(nullptr);
}

bool KvPfwApiLib::Initialize(const std::u16string& folder, DWORD* error)
{
    if (folder.empty())
    {
        KVTRACE(Level::Failure, u"*** KvPfwApiLib::Initialize() - Parameter was invalid.");
        if (error)
            *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    std::u16string path = folder;
    KvCommon::String::AddBackslash(path);
    path += u"KvPfwApi.dll";
    DWORD dwError = ERROR_SUCCESS;
    const bool result = InitializeLibrary(path.c_str(), false, &dwError);
    if (!result)
        KVTRACE(Level::Failure, u"*** KvPfwApiLib::Initialize() - InitializeLibrary() failed. [0x%08x] Path[%s]",
                dwError, path.c_str());
    if (error)
        *error = dwError;
    return result;
}

bool KvPfwApiLib::Uninitialize(DWORD* error)
{
    DWORD dwError = ERROR_SUCCESS;
    const bool result = UnInitializeLibrary(&dwError);
    if (!result)
        KVTRACE(Level::Failure, u"*** KvPfwApiLib::Uninitialize() - UnInitializeLibrary() failed. [0x%08x]", dwError);
    if (error)
        *error = dwError;
    return result;
}

bool KvPfwApiLib::Bind(bool bind, DWORD* error)
{
#define RX_KVPFW_EXPORT(name, type) {#name, name},
    return BindExports(bind, {RX_KVPFW_EXPORTS(RX_KVPFW_EXPORT)}, error);
#undef RX_KVPFW_EXPORT
}
} // namespace RX::Library
