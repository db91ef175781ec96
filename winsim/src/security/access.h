// The access check of the simulated machine: a requested access mask against a security
// descriptor and the calling thread's effective token (its impersonation token, else the
// process token). Registry keys, named objects, services and files all open through it.
#pragma once

#include <winnt.h>

#include "core/internal_export.h"

#include <cstddef>
#include <string>

namespace winsim::access
{
// The mask with its generic rights replaced by the specific rights `mapping` gives them.
ACCESS_MASK MapGeneric(ACCESS_MASK mask, const GENERIC_MAPPING& mapping);

// Maps generic rights in `desired` through `mapping` and checks them against the DACL of the
// descriptor (self-relative or absolute). ERROR_SUCCESS with the granted mask, or
// ERROR_ACCESS_DENIED. A null descriptor or a null DACL grants everything, as an object
// without security does on Windows. MAXIMUM_ALLOWED grants what the DACL allows (denied
// when that is nothing). The owner may always read and change the DACL; ACCESS_SYSTEM_SECURITY
// needs SeSecurityPrivilege enabled. ERROR_INVALID_SECURITY_DESCR for a malformed descriptor.
WINSIM_INTERNAL DWORD Check(const void* selfRelativeSd, size_t sdSize, ACCESS_MASK desired, const GENERIC_MAPPING& mapping,
            ACCESS_MASK* granted);
// The same check against a descriptor as the layer stores one: a self-relative block, empty
// for an object without security (which grants everything).
WINSIM_INTERNAL DWORD Check(const std::string& stored, ACCESS_MASK desired, const GENERIC_MAPPING& mapping,
                            ACCESS_MASK& granted);

// The self-relative descriptor a new object gets when the calling thread creates it: the
// requested descriptor (may be null, either form) completed from the effective token (owner,
// primary group) and, when it brings no DACL, the entries the parent's descriptor (may be
// null) passes on to a child of this kind (containers: keys, folders; else objects), else
// the token's default DACL. Generic rights in passed-on entries are mapped through `mapping`.
// False with ERROR_INVALID_SECURITY_DESCR when the requested descriptor is malformed.
WINSIM_INTERNAL bool NewObjectSecurity(const void* requestedSd, const void* parentSd, bool container, const GENERIC_MAPPING& mapping,
                       std::string& selfRelative, DWORD& error);

// The descriptor of an object that came without one (a file the host put into a folder): the
// parent's owner and group, and the entries the parent passes on to a child of this kind (an
// empty DACL when it passes on none). Empty when the parent has no descriptor or a malformed one.
WINSIM_INTERNAL std::string InheritedSecurity(const void* parentSd, bool container, const GENERIC_MAPPING& mapping);

// The rights that reading or writing these parts of an object's descriptor needs: READ_CONTROL
// for owner, group and DACL; WRITE_OWNER and WRITE_DAC to change them; ACCESS_SYSTEM_SECURITY
// for the SACL either way.
ACCESS_MASK RightsToReadSecurity(SECURITY_INFORMATION info);
ACCESS_MASK RightsToWriteSecurity(SECURITY_INFORMATION info);
} // namespace winsim::access
