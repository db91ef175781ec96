#include "RX_ObjectSecurity.h"

#include "KvComn_DebugLog.h"
#include "RX_DaclUpdate.h"
#include "RX_ResultCodes.h"

#include <atlexcept.h>

namespace RX::AccessControl
{
namespace
{
using namespace RX::Result;
namespace Level = KvCommon::TraceLevel;
} // namespace

ObjectSecurity::ObjectSecurity(bool keep) : m_cMutexAction(INFINITE), m_bKeep(keep)
{
}

ObjectSecurity::~ObjectSecurity()
{
    if (m_cMutexAction.IsCreated())
    {
        m_cMutexAction.UnlockEx();
        m_cMutexAction.Close();
    }
}

void ObjectSecurity::GiveBackMutex()
{
    DWORD error = ERROR_SUCCESS;
    if (!m_cMutexAction.UnlockEx(&error))
        KVTRACE(Level::Failure,
                u"*** ObjectSecurity::DisableSecureAccessRights() - this->m_cMutexAction.UnlockEx() failed. [0x%08x]",
                HRESULT_FROM_WIN32(error));
    m_cMutexAction.Close();
}

HRESULT ObjectSecurity::AfterFailure(HRESULT hr)
{
    if (!m_bKeep && m_cMutexAction.IsCreated())
        GiveBackMutex();
    return hr;
}

HRESULT ObjectSecurity::DisableSecureAccessRights(IObjectSecurityCallback* callback)
{
    KVTRACE(Level::EnterLeave, u"[Enter] ObjectSecurity::DisableSecureAccessRights()...");
    KvCommon::Synchronize::SingleLock lock(&m_cLock);
    try
    {
        return Disable(callback);
    }
    catch (const ATL::CAtlException& e)
    {
        KVTRACE(Level::Failure,
                u"*** ObjectSecurity::DisableSecureAccessRights() - CAtlException was caused. [0x%08x].",
                static_cast<HRESULT>(e));
        return AfterFailure(e);
    }
    catch (...)
    {
        KVTRACE(Level::Failure, u"*** ObjectSecurity::DisableSecureAccessRights() - An exception was caused.");
        return AfterFailure(kFailed);
    }
}

HRESULT ObjectSecurity::Disable(IObjectSecurityCallback* callback)
{
    if (m_cMutexAction.IsCreated())
    {
        KVTRACE(Level::Fact, u"ObjectSecurity::DisableSecureAccessRights() - Mutex was valid.");
        return kNothingDone;
    }
    const std::u16string name = GetMutexName();
    DWORD error = ERROR_SUCCESS;
    if (!m_cMutexAction.CreateMultipleGlobal(name, false, &error))
    {
        KVTRACE(Level::Failure,
                u"*** ObjectSecurity::DisableSecureAccessRights() - this->m_cMutexAction.CreateMultipleGlobal() failed. "
                u"[0x%08x] [%s]",
                error, name.c_str());
        return HRESULT_FROM_WIN32(error);
    }
    const DWORD forever = INFINITE;
    if (!m_cMutexAction.LockEx(&forever, &error))
    {
        KVTRACE(Level::Failure,
                u"*** ObjectSecurity::DisableSecureAccessRights() - this->m_cMutexAction.LockEx() failed. [0x%08x]",
                error);
        // An abandoned mutex is ours now: give it back before the handle goes, or every
        // other process would wait for it for as long as this thread lives.
        if (error == WAIT_ABANDONED)
            GiveBackMutex();
        else
            m_cMutexAction.Close();
        return HRESULT_FROM_WIN32(error);
    }
    SecurityInfo securityInfo;
    HRESULT hr = GetUpdateSecurityInfoToDisable(securityInfo);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure,
                u"*** ObjectSecurity::DisableSecureAccessRights() - this->GetUpdateSecurityInfoToDisable() failed. "
                u"[0x%08x]",
                hr);
        return AfterFailure(hr);
    }
    if (hr == kNothingFound)
        return hr;
    const bool notify = callback && callback->IsNotificationWanted();
    if (notify)
        callback->OnChangeSecurity(false);
    hr = UpdateSecurityInfo(securityInfo, 0);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure,
                u"*** ObjectSecurity::DisableSecureAccessRights() - RX::AccessControl::UpdateSecurityInfo() failed. "
                u"[0x%08x]",
                hr);
        AfterFailure(hr);
    }
    if (notify)
        callback->OnChangeSecurity(true);
    KVTRACE(Level::EnterLeave, u"[Leave] ObjectSecurity::DisableSecureAccessRights()...");
    return hr;
}
} // namespace RX::AccessControl
