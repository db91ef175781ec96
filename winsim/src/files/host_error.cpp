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
} // namespace winsim::files
