// errno as the run-time library of Windows reads and sets it.
#include <wcrt.h>

#include <cerrno>

errno_t _get_errno(int* pValue)
{
    if (!pValue)
    {
        errno = EINVAL;
        return EINVAL;
    }
    *pValue = errno;
    return 0;
}

errno_t _set_errno(int value)
{
    errno = value;
    return 0;
}
