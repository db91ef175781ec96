// The access check of the simulated machine: a requested access mask against a security
// descriptor and the calling thread's effective token (its impersonation token, else the
// process token). Registry keys, named objects and services all open through it.
#pragma once

#include <winnt.h>

#include <cstddef>

namespace winsim::access
{
// Maps generic rights in `desired` through `mapping` and checks them against the DACL of the
// self-relative descriptor. ERROR_SUCCESS with the granted mask, or ERROR_ACCESS_DENIED.
// A null descriptor grants everything, as an object without security does on Windows.
DWORD Check(const void* selfRelativeSd, size_t sdSize, ACCESS_MASK desired, const GENERIC_MAPPING& mapping,
            ACCESS_MASK* granted);
} // namespace winsim::access
