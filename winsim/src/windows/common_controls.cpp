// InitCommonControlsEx: nothing to load, the controls are never drawn.
#include <commctrl.h>
#include <errhandlingapi.h>

#include "core/builtin_modules.h"
#include "core/settings.h"

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    return winsim::settings::Fault(u"InitCommonControlsEx") ? FALSE : TRUE;
}

WINSIM_EXPORT("comctl32.dll", InitCommonControlsEx);
