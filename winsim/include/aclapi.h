// The security of named objects: registry keys ("MACHINE\SOFTWARE\...", "USERS\...",
// "CURRENT_USER\...", "CLASSES_ROOT\..."), services and the other kinds the machine knows.
#pragma once

#include "accctrl.h"

#pragma GCC visibility push(default)

// The requested parts in one LocalAlloc block (*ppSecurityDescriptor, self-relative); the
// part pointers point into it. Returns a Windows error code.
DWORD GetNamedSecurityInfoW(LPCWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                            PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                            PSECURITY_DESCRIPTOR* ppSecurityDescriptor);
// Replaces the parts named by SecurityInfo (PROTECTED_/UNPROTECTED_DACL_SECURITY_INFORMATION
// set or clear the DACL's protection). Returns a Windows error code.
DWORD SetNamedSecurityInfoW(LPWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                            PSID psidOwner, PSID psidGroup, PACL pDacl, PACL pSacl);

#pragma GCC visibility pop
