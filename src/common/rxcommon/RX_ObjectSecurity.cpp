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

// An object whose DACL cannot be read because the object is gone.
bool IsMissing(DWORD error)
{
    return error == ERROR_SERVICE_DOES_NOT_EXIST || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Leaves the objects out that no longer exist: there is nothing left to protect in them.
void LeaveOutMissingObjects(SecurityInfo& securityInfo)
{
    for (auto it = securityInfo.begin(); it != securityInfo.end();)
    {
        const SecurityObjectKey& key = it->first;
        ATL::CDacl current;
        if (!ATL::AtlGetDacl(key.GetName().c_str(), static_cast<SE_OBJECT_TYPE>(key.GetType()), &current) &&
            IsMissing(GetLastError()))
        {
            KVTRACE(Level::Fact,
                    u"ObjectSecurity::EnableSecureAccessRights() - The object is gone. ObjectName: [%s], "
                    u"ObjectType: [0x%08x]",
                    key.GetName().c_str(), key.GetType());
            it = securityInfo.erase(it);
        }
        else
        {
            ++it;
        }
    }
}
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

void ObjectSecurity::GiveBackMutex(LPCWSTR operation)
{
    DWORD error = ERROR_SUCCESS;
    if (!m_cMutexAction.UnlockEx(&error))
        KVTRACE(Level::Failure,
                u"*** ObjectSecurity::%s() - this->m_cMutexAction.UnlockEx() failed. [0x%08x]", operation,
                HRESULT_FROM_WIN32(error));
    m_cMutexAction.Close();
}

HRESULT ObjectSecurity::AfterFailure(LPCWSTR operation, HRESULT hr)
{
    if (!m_bKeep && m_cMutexAction.IsCreated())
        GiveBackMutex(operation);
    return hr;
}

template <class Work> HRESULT ObjectSecurity::Guarded(LPCWSTR operation, Work work)
{
    KVTRACE(Level::EnterLeave, u"[Enter] ObjectSecurity::%s()...", operation);
    KvCommon::Synchronize::SingleLock lock(&m_cLock);
    try
    {
        const HRESULT hr = work();
        KVTRACE(Level::EnterLeave, u"[Leave] ObjectSecurity::%s()...", operation);
        return hr;
    }
    catch (const ATL::CAtlException& e)
    {
        KVTRACE(Level::Failure, u"*** ObjectSecurity::%s() - CAtlException was caused. [0x%08x].", operation,
                static_cast<HRESULT>(e));
        return AfterFailure(operation, e);
    }
    catch (...)
    {
        KVTRACE(Level::Failure, u"*** ObjectSecurity::%s() - An exception was caused.", operation);
        return AfterFailure(operation, kFailed);
    }
}

HRESULT ObjectSecurity::DisableSecureAccessRights(IObjectSecurityCallback* callback)
{
    return Guarded(u"DisableSecureAccessRights", [&] { return Disable(callback); });
}

HRESULT ObjectSecurity::EnableSecureAccessRights()
{
    return Guarded(u"EnableSecureAccessRights", [&] { return Enable(); });
}

HRESULT ObjectSecurity::TakeMutex(LPCWSTR operation)
{
    const std::u16string name = GetMutexName();
    DWORD error = ERROR_SUCCESS;
    if (!m_cMutexAction.CreateMultipleGlobal(name, false, &error))
    {
        KVTRACE(
            Level::Failure,
            u"*** ObjectSecurity::%s() - this->m_cMutexAction.CreateMultipleGlobal() failed. [0x%08x] [%s]",
            operation, error, name.c_str());
        return HRESULT_FROM_WIN32(error);
    }
    const DWORD forever = INFINITE;
    if (!m_cMutexAction.LockEx(&forever, &error))
    {
        // An abandoned mutex is ours now, as after any other wait: its last holder ended
        // without giving it back, and whatever it was changing is changed again here.
        if (error == WAIT_ABANDONED)
        {
            KVTRACE(Level::Fact, u"ObjectSecurity::%s() - this->m_cMutexAction.LockEx() found it abandoned.",
                    operation);
            return kSuccess;
        }
        KVTRACE(Level::Failure, u"*** ObjectSecurity::%s() - this->m_cMutexAction.LockEx() failed. [0x%08x]",
                operation, error);
        m_cMutexAction.Close();
        return HRESULT_FROM_WIN32(error);
    }
    return kSuccess;
}

HRESULT ObjectSecurity::Disable(IObjectSecurityCallback* callback)
{
    const LPCWSTR operation = u"DisableSecureAccessRights";
    if (m_cMutexAction.IsCreated())
    {
        KVTRACE(Level::Fact, u"ObjectSecurity::DisableSecureAccessRights() - Mutex was valid.");
        return kNothingDone;
    }
    const HRESULT hr = TakeMutex(operation);
    return FAILED(hr) ? hr : Change(operation, false, callback);
}

HRESULT ObjectSecurity::Enable()
{
    const LPCWSTR operation = u"EnableSecureAccessRights";
    const HRESULT hr = m_cMutexAction.IsCreated() ? kSuccess : TakeMutex(operation);
    return FAILED(hr) ? hr : Change(operation, true, nullptr);
}

HRESULT ObjectSecurity::Change(LPCWSTR operation, bool enable, IObjectSecurityCallback* callback)
{
    SecurityInfo securityInfo;
    HRESULT hr =
        enable ? GetUpdateSecurityInfoToEnable(securityInfo) : GetUpdateSecurityInfoToDisable(securityInfo);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** ObjectSecurity::%s() - this->%s() failed. [0x%08x]", operation,
                enable ? u"GetUpdateSecurityInfoToEnable" : u"GetUpdateSecurityInfoToDisable", hr);
        return AfterFailure(operation, hr);
    }
    if (hr == kNothingFound)
        return hr;
    DWORD inheritanceFlags = 0;
    if (enable)
    {
        LeaveOutMissingObjects(securityInfo);
        // Written as protected DACLs, as the objects were given them: they inherit nothing.
        inheritanceFlags = PROTECTED_DACL_SECURITY_INFORMATION;
    }
    const bool notify = callback && callback->IsNotificationWanted();
    if (notify)
        callback->OnChangeSecurity(false);
    hr = UpdateSecurityInfo(securityInfo, inheritanceFlags);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure,
                u"*** ObjectSecurity::%s() - RX::AccessControl::UpdateSecurityInfo() failed. [0x%08x]",
                operation, hr);
        AfterFailure(operation, hr);
    }
    if (notify)
        callback->OnChangeSecurity(true);
    return hr;
}
} // namespace RX::AccessControl
