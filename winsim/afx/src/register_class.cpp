// AfxRegisterClass.
#include "afxapp.h"

#include "faults.h"

BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass)
{
    if (!lpWndClass)
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (winsim::afx::Fails(u"AfxRegisterClass"))
        return FALSE;
    WNDCLASS existing{};
    if (::GetClassInfoW(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing))
        return TRUE;
    return ::RegisterClassW(lpWndClass) != 0 ? TRUE : FALSE;
}
