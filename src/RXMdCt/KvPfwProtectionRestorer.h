// Puts the firewall's protection back when it goes out of scope, on every road out of the
// installer operation that lifted it: the objects of the security object that still exist
// get their protected DACLs again, under the action mutex, which the security object then
// holds until it is destroyed (so it must be declared before the restorer).
#pragma once

#include "RX_ObjectSecurity.h"

#include <windows.h>

class CKvPfwProtectionRestorer
{
public:
    // pszOperation: the installer operation, named in the failure line.
    CKvPfwProtectionRestorer(RX::AccessControl::ObjectSecurity& security, LPCWSTR pszOperation);
    ~CKvPfwProtectionRestorer();
    CKvPfwProtectionRestorer(const CKvPfwProtectionRestorer&) = delete;
    CKvPfwProtectionRestorer& operator=(const CKvPfwProtectionRestorer&) = delete;

private:
    RX::AccessControl::ObjectSecurity& m_security;
    LPCWSTR m_pszOperation;
};
