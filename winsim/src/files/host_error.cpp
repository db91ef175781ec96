#include "files/host_error.h"

#include <errhandlingapi.h>
#include <winerror.h>

#include <cerrno>

namespace winsim::files
{
int FailFromErrno()
{
    return Fail(FromErrno(errno));
}

int Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}
} // namespace winsim::files
