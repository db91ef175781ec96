// OLE start-up of the framework: recorded, nothing to start on this machine.
#include "afxdisp.h"

#include "faults.h"

namespace
{
COleMessageFilter* g_filter = nullptr;
} // namespace

BOOL AFXAPI AfxOleInit()
{
    if (winsim::afx::Fails(u"AfxOleInit"))
        return FALSE;
    static COleMessageFilter filter; // lives to the end of the process, as the application
    g_filter = &filter;
    return TRUE;
}

void AFXAPI AfxEnableControlContainer(COccManager*) {}

COleMessageFilter* AFXAPI AfxOleGetMessageFilter()
{
    return g_filter;
}
