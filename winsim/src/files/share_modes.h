// Share modes of the machine's open files. Each open that asks for read, write or delete access
// records what it uses and what it refuses to share as locks on reserved bytes of its host
// descriptor, so that every process of the machine sees them and a crashed process's opens
// end with it.
#pragma once

#include <winnt.h>

namespace winsim::files
{
// Records the access and share mode of the open on `fd`; ERROR_SHARING_VIOLATION (the record
// taken back) when it conflicts with an open of the same file elsewhere. An open without read,
// write or delete access takes part in no share check, as on Windows.
DWORD RecordShareAccess(int fd, ACCESS_MASK access, DWORD shareMode);
} // namespace winsim::files
