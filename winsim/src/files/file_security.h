// The security of the machine's files and folders. Each keeps its own descriptor
// (self-relative) in an extended attribute of its host file. One without it, put there by the
// host, has the descriptor its folder passes on to it, worked out when asked and not stored. A
// drive whose root has no descriptor, and nothing on the way down, has no file security: every
// check passes, as on a file system without security.
//
// The rights follow Windows: opening checks the rights asked for against the file's DACL;
// a folder's FILE_LIST_DIRECTORY also lets its entries' attributes be read and its
// FILE_DELETE_CHILD lets its entries be deleted; creating needs FILE_ADD_FILE (a file) or
// FILE_ADD_SUBDIRECTORY (a folder) on the folder. Traversal is not checked, as every logon
// holds the right to bypass it.
#pragma once

#include <minwinbase.h>
#include <winnt.h>

#include "core/paths.h"
#include "security/descriptor.h"

#include <filesystem>
#include <string>

namespace winsim::files
{
// The generic rights of files mapped to file rights.
const GENERIC_MAPPING& FileGenericMapping();

// The descriptor of an existing file or folder (a mapped host path; `fd`, when not -1, an open
// descriptor of it): its own, else the one its folder passes on. Empty when the drive has no
// file security.
std::string ReadSecurity(const std::filesystem::path& host, int fd = -1);
// The same for what a lookup has just found: the folders it went through are read as they were
// found, and a folder's own descriptor read before counts while the folder is unchanged.
std::string ReadSecurity(const paths::Mapped& mapped, int fd = -1);

// True when the file or folder has a descriptor of its own (not one its folder passes on).
bool HasOwnSecurity(const std::filesystem::path& host);

// Stores `sd` (self-relative) as the file's own descriptor, through `fd` when it is not -1.
DWORD WriteSecurity(const std::filesystem::path& host, const std::string& sd, int fd = -1);

// The calling thread's access to an existing file or folder: ERROR_SUCCESS with the rights
// granted (generic rights mapped), or ERROR_ACCESS_DENIED.
DWORD CheckAccess(const std::filesystem::path& host, ACCESS_MASK desired, ACCESS_MASK& granted, int fd = -1);
DWORD CheckAccess(const paths::Mapped& mapped, ACCESS_MASK desired, ACCESS_MASK& granted, int fd = -1);
// The same, when only the verdict counts.
DWORD CheckAccess(const std::filesystem::path& host, ACCESS_MASK desired, int fd = -1);

// Whether the calling thread may run an image (a program or a library): Windows opens it for
// FILE_EXECUTE and FILE_READ_DATA under the caller's token (impersonation included) before it
// maps it. ERROR_SUCCESS or ERROR_ACCESS_DENIED.
DWORD CheckExecute(const std::filesystem::path& host);

// Replaces the parts of the file's or folder's descriptor named by `what` with those of
// `incoming`, as SetNamedSecurityInfoW does: a DACL set without PROTECTED_DACL_SECURITY_INFORMATION
// (on a DACL that was not protected, or with UNPROTECTED_DACL_SECURITY_INFORMATION) keeps the
// entries the folder passes on after its own, and a folder's new DACL reaches the inherited
// entries of everything below it. The caller has checked the rights.
DWORD ReplaceSecurity(const std::filesystem::path& host, SECURITY_INFORMATION what,
                      const security::Descriptor& incoming);

// Whether the calling thread may create a file (or a folder when `directory`) in `folder`:
// ERROR_SUCCESS with the descriptor the new one is to get (the one of `attributes` completed
// from the caller's token, else what the folder passes on; empty when there is no file
// security to keep), ERROR_ACCESS_DENIED, or ERROR_INVALID_SECURITY_DESCR.
DWORD SecurityForNew(const std::filesystem::path& folder, bool directory, const SECURITY_ATTRIBUTES* attributes,
                     std::string& sd);
} // namespace winsim::files
