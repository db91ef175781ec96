// The firewall's protection: the DACLs of its service "KvPfw" and of its drivers, in which
// the Administrators' allowed ACE lacks DELETE and SERVICE_CHANGE_CONFIG. These classes say
// which objects the protection covers and which masks lift and restore it; the
// RX::AccessControl::ObjectSecurity base rewrites the DACLs under the machine-wide mutex
// "RX_MUTEXNAME_SERVICE_SECURITY_KVPFW", which it holds until the object is destroyed.
#pragma once

#include "RX_ObjectSecurity.h"

#include <string>

// The firewall's service and its drivers.
class CKvPfwServiceSecurity : public RX::AccessControl::ObjectSecurity
{
public:
    CKvPfwServiceSecurity();
    ~CKvPfwServiceSecurity() override;

    HRESULT GetUpdateSecurityInfoToEnable(RX::AccessControl::SecurityInfo& securityInfo) override;
    HRESULT GetUpdateSecurityInfoToDisable(RX::AccessControl::SecurityInfo& securityInfo) override;
    std::u16string GetMutexName() override;

    // Replaces the map's content with the objects, each wanting the mask for the allowed ACE
    // of the Administrators.
    HRESULT GetUpdateSecurityInfo(DWORD dwAccessMask, RX::AccessControl::SecurityInfo& securityInfo);
};

// The firewall's drivers only.
class CKvPfwDriverSecurity : public RX::AccessControl::ObjectSecurity
{
public:
    CKvPfwDriverSecurity();
    ~CKvPfwDriverSecurity() override;

    HRESULT GetUpdateSecurityInfoToEnable(RX::AccessControl::SecurityInfo& securityInfo) override;
    HRESULT GetUpdateSecurityInfoToDisable(RX::AccessControl::SecurityInfo& securityInfo) override;
    std::u16string GetMutexName() override;

    HRESULT GetUpdateSecurityInfo(DWORD dwAccessMask, RX::AccessControl::SecurityInfo& securityInfo);
};
