// The base of the classes that change the access rights of a set of Windows objects while
// they hold a machine-wide mutex, so that no other process of the product changes the same
// DACLs at the same time. A derived class names the mutex and says which objects change
// and how; DisableSecureAccessRights takes the mutex, rewrites the DACLs and keeps the mutex
// until the object is destroyed, which must happen on the thread that called it;
// EnableSecureAccessRights puts the protection back in the same way.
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
    // Puts the protection back: takes the mutex unless the object holds it already, and
    // writes the DACLs of GetUpdateSecurityInfoToEnable, as protected DACLs, to those of its
    // objects that still exist. The mutex is then held until the object is destroyed, as
    // after a disable. The result of UpdateSecurityInfo, 0x00040215 when no object is left
    // to protect, or the failure of the mutex or of the change list.
    HRESULT EnableSecureAccessRights();

private:
    // Runs one of the two operations under the object's lock; an exception becomes its
    // result code, after which the mutex is given back unless it is to be kept.
    template <class Work> HRESULT Guarded(LPCWSTR operation, Work work);
    // The work of the two operations; may throw.
    HRESULT Disable(IObjectSecurityCallback* callback);
    HRESULT Enable();
    // With the mutex held: writes the DACLs of the change list for the direction (enabling
    // leaves out the objects that are gone); a failure gives the mutex back unless it is to
    // be kept.
    HRESULT Change(LPCWSTR operation, bool enable, IObjectSecurityCallback* callback);
    // Creates or opens the mutex and locks it, waiting as long as it takes; on failure the
    // mutex is closed again and the failure, logged under the operation's name, returned.
    HRESULT TakeMutex(LPCWSTR operation);
    // After a failed change: the mutex is given back unless it is to be kept; returns hr.
    HRESULT AfterFailure(LPCWSTR operation, HRESULT hr);
    // UnlockEx, then Close; a failing unlock is logged under the operation's name.
    void GiveBackMutex(LPCWSTR operation);

    KvCommon::Synchronize::CriticalSection m_cLock;
    KvCommon::Synchronize::Mutex m_cMutexAction;
    bool m_bKeep;
};
} // namespace RX::AccessControl
