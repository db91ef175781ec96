#include "FltMgrUtil.h"

#include "KvComn_CriticalSection.h"
#include "KvComn_DebugLog.h"
#include "KvComn_Service.h"
#include "RX_ResultCodes.h"

namespace Level = KvCommon::TraceLevel;

namespace
{
// -1 until the answer is known, then 0 (absent) or 1 (present), kept for the process's life on
// purpose: a filter manager installed later is not seen. Read and written only under the lock.
int g_nFilterManagerState = -1;
KvCommon::Synchronize::CriticalSection g_FilterManagerLock;

// Asks the service control manager; the state changes only on a definite answer.
HRESULT AskServiceControlManager(bool& available)
{
    available = false;
    KvCommon::Service::Base service;
    int mode = KvCommon::Service::kConnectRead;
    DWORD error = ERROR_SUCCESS;
    if (!service.Connect(mode, &error))
    {
        KVTRACE(Level::Failure, u"*** IsFilterManagerAvailable() - service.Connect() failed: [0x%08x]", error);
        return HRESULT_FROM_WIN32(error);
    }
    DWORD access = SERVICE_QUERY_STATUS;
    if (service.Open(u"fltmgr", access, &error))
    {
        DWORD closeError = ERROR_SUCCESS;
        if (!service.CloseService(&closeError))
            KVTRACE(Level::Failure, u"*** IsFilterManagerAvailable() - service.Close() failed: [0x%08x]", closeError);
        // The disconnect's failure says "service.Close()" too, on purpose: one text for both.
        if (!service.Disconnect(&closeError))
            KVTRACE(Level::Failure, u"*** IsFilterManagerAvailable() - service.Close() failed: [0x%08x]", closeError);
        available = true;
        g_nFilterManagerState = 1;
        return RX::Result::kSuccess;
    }
    if (error == ERROR_SERVICE_DOES_NOT_EXIST)
    {
        g_nFilterManagerState = 0;
        return RX::Result::kSuccess;
    }
    KVTRACE(Level::Failure, u"*** IsFilterManagerAvailable() - service.Open() failed: [0x%08x]", error);
    return HRESULT_FROM_WIN32(error);
}
} // namespace

HRESULT IsFilterManagerAvailable(bool* available)
{
    KVTRACE(Level::EnterLeave, u"[Enter] IsFilterManagerAvailable()...");
    HRESULT hr = RX::Result::kEmptyArgument;
    if (!available)
    {
        KVTRACE(Level::Failure, u"*** IsFilterManagerAvailable() - _pbAvailable was invalid.");
    }
    else
    {
        KvCommon::Synchronize::SingleLock lock(&g_FilterManagerLock);
        if (g_nFilterManagerState == 0 || g_nFilterManagerState == 1)
        {
            *available = g_nFilterManagerState == 1;
            hr = RX::Result::kSuccess;
        }
        else
        {
            hr = AskServiceControlManager(*available);
        }
    }
    KVTRACE(Level::EnterLeave, u"[Leave] IsFilterManagerAvailable()... [0x%08x]", hr);
    return hr;
}

void ForgetFilterManagerState()
{
    KvCommon::Synchronize::SingleLock lock(&g_FilterManagerLock);
    g_nFilterManagerState = -1;
}

namespace RX::Utility
{
HRESULT IsFilterManagerAvailable(bool* available)
{
    return ::IsFilterManagerAvailable(available);
}
} // namespace RX::Utility
