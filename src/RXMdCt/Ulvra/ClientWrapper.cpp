#include "ClientWrapper.h"

#include "KvComn_DebugLog.h"
#include "RX_ResultCodes.h"

#include <new>
#include <vector>

namespace Level = KvCommon::TraceLevel;
using namespace RX::Result;

namespace
{
// The engine's connection events; nothing here needs them.
void ServerConnectCallback(DWORD, PVOID, PVOID) {}

// What a context the engine would not close can still reach: the context itself, and the
// wrapper whose library it calls. The engine may call the context at any time, so they live
// as long as the process; never destroyed, so that no exit path frees them under a thread
// of the engine.
template <typename Kept>
void KeepAlive(Kept* pKept)
{
    static auto* kept = new std::vector<Kept*>;
    kept->push_back(pKept);
}
} // namespace

HRESULT CClientWrapper::Initialize(const std::u16string& modulePath)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CClientWrapper::Initialize()...");
    if (m_cliLib.IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CClientWrapper::Initialize - library has already been initialized.");
        return kFailed;
    }
    if (!m_cliLib.Initialize(modulePath))
    {
        KVTRACE(Level::Failure, u"*** CClientWrapper::Initialize - m_cliLib.Initialize() failed.");
        return kFailed;
    }
    Ulvra::KVBM_STATUS status = m_cliLib.m_pfnKVBM_Init();
    if (status < 0)
    {
        KVTRACE(Level::Failure, u"*** CClientWrapper::Initialize - m_cliLib.KVBM_Init() failed. [0x%08x]", status);
        m_cliLib.Uninitialize();
        return kFailed;
    }
    status = m_cliLib.m_pfnKVBM_ConnectToKVBMServer(&ServerConnectCallback);
    LPCWSTR pszFailure = u"*** CClientWrapper::Initialize - m_cliLib.KVBM_ConnectToKVBMServer() failed. [0x%08x]";
    if (status >= 0)
    {
        status = m_cliLib.m_pfnKVBM_InitializeModules();
        pszFailure = u"*** CClientWrapper::Initialize - m_cliLib.KVBM_InitializeModules() failed. [0x%08x]";
    }
    if (status < 0)
    {
        KVTRACE(Level::Failure, pszFailure, status);
        m_cliLib.m_pfnKVBM_Uninit();
        m_cliLib.Uninitialize();
        return kFailed;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CClientWrapper::Initialize()...");
    return kSuccess;
}

HRESULT CClientWrapper::Uninitialize()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CClientWrapper::Uninitialize()...");
    if (!m_cliLib.IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CClientWrapper::Uninitialize - library is not initialized.");
        return kFailed;
    }
    HRESULT hr = kSuccess;
    Ulvra::KVBM_STATUS status = m_cliLib.m_pfnKVBM_DeInitializeModules();
    if (status < 0)
    {
        KVTRACE(Level::Failure, u"*** CClientWrapper::Uninitialize - m_cliLib.KVBM_DeInitializeModules() failed. [0x%08x]",
                status);
        hr = kFailed;
    }
    status = m_cliLib.m_pfnKVBM_Uninit();
    if (status < 0)
    {
        KVTRACE(Level::Failure, u"*** CClientWrapper::Uninitialize - m_cliLib.KVBM_Uninit() failed. [0x%08x]", status);
        hr = kFailed;
    }
    if (m_bContextKept)
    {
        KVTRACE(Level::Fact,
                u"*** CClientWrapper::Uninitialize - a context the engine did not close is kept, the library stays "
                u"loaded.");
    }
    else if (!m_cliLib.Uninitialize())
    {
        KVTRACE(Level::Failure, u"*** CClientWrapper::Uninitialize - m_cliLib.Uninitialize() failed");
        hr = kFailed;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CClientWrapper::Uninitialize()...[0x%08x]", hr);
    return hr;
}

Ulvra::CClientContext* CClientWrapper::CreateContext(Ulvra::WrapperReportCallbackFn* pCallback, PVOID pUserData)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CClientWrapper::CreateContext()...");
    if (!m_cliLib.IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CClientWrapper::CreateContext - library is not initialized.");
        return nullptr;
    }
    auto* pContext = new (std::nothrow) Ulvra::CClientContext(&m_cliLib);
    if (!pContext)
    {
        KVTRACE(Level::Failure, u"*** CClientWrapper::CreateContext - new CClientContext() failed");
        return nullptr;
    }
    HRESULT hr = pContext->Create(pCallback, pUserData);
    if (hr < 0)
    {
        KVTRACE(Level::Failure, u"*** CClientWrapper::CreateContext - pContext->Create() failed. [0x%08x]", hr);
        delete pContext; // never opened: the engine does not know it
        return nullptr;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CClientWrapper::CreateContext()...");
    return pContext;
}

HRESULT CClientWrapper::ReleaseContext(Ulvra::CClientContext* pContext)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CClientWrapper::ReleaseContext()...");
    if (!m_cliLib.IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CClientWrapper::ReleaseContext - library is not initialized.");
        return kFailed;
    }
    if (!pContext)
    {
        KVTRACE(Level::Failure, u"*** CClientWrapper::ReleaseContext - pContext is NULL");
        return kEmptyArgument;
    }
    HRESULT hr = pContext->Delete();
    if (hr < 0)
    {
        KVTRACE(Level::Failure,
                u"*** CClientWrapper::ReleaseContext - pContext->Delete() failed, the context is kept. [0x%08x]", hr);
        KeepAlive(pContext);
        m_bContextKept = true;
    }
    else
    {
        delete pContext;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CClientWrapper::ReleaseContext()...[0x%08x]", hr);
    return hr;
}

void CClientWrapper::Free(CClientWrapper* pWrapper)
{
    if (pWrapper && pWrapper->m_bContextKept)
        KeepAlive(pWrapper);
    else
        delete pWrapper;
}
