#include "RX_LibraryNtDll.h"

#include "KvComn_CriticalSection.h"
#include "KvComn_DebugLog.h"

namespace Level = KvCommon::TraceLevel;

namespace
{
// Guards the creation and the loading of the process's instance.
KvCommon::Synchronize::CriticalSection g_NtdllLock;
} // namespace

namespace RX::Library
{
Ntdll::Ntdll()
    : m_pfnRtlInitUnicodeString(nullptr), m_pfnNtOpenSymbolicLinkObject(nullptr),
      m_pfnNtQuerySymbolicLinkObject(nullptr), m_pfnNtClose(nullptr), m_pfnNtQueryInformationFile(nullptr),
      m_pfnNtSetInformationFile(nullptr)
{
}

Ntdll::~Ntdll()
{
    Uninitialize(nullptr);
}

Ntdll* Ntdll::Instance()
{
    KvCommon::Synchronize::SingleLock lock(&g_NtdllLock);
    static Ntdll instance; // made on the first call, destroyed at process exit
    // Only a bound instance is handed out: its callers call the entry points unchecked.
    if (!instance.IsInitialized() && !instance.Initialize(nullptr))
        return nullptr;
    return &instance;
}

bool Ntdll::Initialize(DWORD* error)
{
    DWORD dwError = ERROR_SUCCESS;
    bool result = InitializeLibrary(u"Ntdll.dll", false, &dwError);
    if (!result)
    {
        KVTRACE(Level::Failure, u"*** Ntdll::Initialize() - InitializeLibrary(%s) failed. [0x%08x]", u"Ntdll.dll",
                dwError);
        // Left loaded but unbound, it would refuse every later InitializeLibrary.
        if (IsLoaded() && !IsInitialized())
            Free(nullptr);
    }
    if (error)
        *error = dwError;
    return result;
}

bool Ntdll::Uninitialize(DWORD* error)
{
    DWORD dwError = ERROR_SUCCESS;
    bool result = UnInitializeLibrary(&dwError);
    if (!result)
        KVTRACE(Level::Failure, u"*** Ntdll::Uninitialize() - UnInitializeLibrary() failed. [0x%08x]", dwError);
    if (error)
        *error = dwError;
    return result;
}

bool Ntdll::Bind(bool bind, DWORD* error)
{
    return BindExports(bind,
                       {{"RtlInitUnicodeString", m_pfnRtlInitUnicodeString},
                        {"NtOpenSymbolicLinkObject", m_pfnNtOpenSymbolicLinkObject},
                        {"NtQuerySymbolicLinkObject", m_pfnNtQuerySymbolicLinkObject},
                        {"NtClose", m_pfnNtClose},
                        {"NtQueryInformationFile", m_pfnNtQueryInformationFile},
                        {"NtSetInformationFile", m_pfnNtSetInformationFile}},
                       error);
}
} // namespace RX::Library
