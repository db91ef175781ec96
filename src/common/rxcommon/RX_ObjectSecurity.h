// The base of the classes that change the access rights of a set of Windows objects while
// they hold a machine-wide mutex, so that no other process of the product changes the same
// DACLs at the same time. A derived class names the mutex and says which objects change
// and how; DisableSecureAccessRights takes the mutex, rewrites the DACLs and keeps the mutex
// until the object is destroyed, which must happen on the thread that called it.
#pragma once

#include "KvComn_CriticalSection.h"
#include "KvComn_Mutex.h"
#include "RX_SecurityInfo.h"

#include <string>

namespace RX::AccessControl
{
// Told around the DACL change by DisableSecureAccessRights when asked for.
class IObjectSecurityCallback
{
public:
    virtual ~IObjectSecurityCallback() = default;
    // False before the change, true after it.
    virtual void OnChangeSecurity(bool changed) = 0;
    // Whether the notifications are wanted.
    virtual bool IsNotificationWanted() = 0;
};

class ObjectSecurity
{
public:
    // keep: the mutex stays held after a failed change as well.
    explicit ObjectSecurity(bool keep);
    // Releases and closes the mutex when it is held.
    virtual ~ObjectSecurity();
    ObjectSecurity(const ObjectSecurity&) = delete;
    ObjectSecurity& operator=(const ObjectSecurity&) = delete;

    virtual HRESULT GetUpdateSecurityInfoToEnable(SecurityInfo& securityInfo) = 0;
    virtual HRESULT GetUpdateSecurityInfoToDisable(SecurityInfo& securityInfo) = 0;
    virtual std::u16string GetMutexName() = 0;

    // Takes the mutex (waiting as long as it takes) and writes the DACLs of
    // GetUpdateSecurityInfoToDisable. The result of UpdateSecurityInfo, 0x00040215 when there
    // is nothing to change, 0x00040202 when the object holds the mutex already, or the
    // failure of the mutex or of the change list.
    HRESULT DisableSecureAccessRights(IObjectSecurityCallback* callback = nullptr);

private:
    // The work of DisableSecureAccessRights, under the object's lock; may throw.
    HRESULT Disable(IObjectSecurityCallback* callback);
    // After a failed change: the mutex is given back unless it is to be kept; returns hr.
    HRESULT AfterFailure(HRESULT hr);
    // UnlockEx, then Close; a failing unlock is logged.
    void GiveBackMutex();

    KvCommon::Synchronize::CriticalSection m_cLock;
    KvCommon::Synchronize::Mutex m_cMutexAction;
    bool m_bKeep;
};
} // namespace RX::AccessControl
