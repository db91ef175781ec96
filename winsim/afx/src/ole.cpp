// OLE start-up of the framework: the thread enters a single-threaded apartment; the
// message filter and control containment are recorded, as no OLE server runs here.
#include "afxdisp.h"

#include "faults.h"
#include "ole_state.h"

#include <objbase.h>

namespace
{
COleMessageFilter* g_filter = nullptr;
thread_local bool t_oleEntered = false;
} // namespace

BOOL AFXAPI AfxOleInit()
{
    if (winsim::afx::Fails(u"AfxOleInit"))
        return FALSE;
    if (!t_oleEntered)
    {
        if (FAILED(CoInitialize(nullptr)))
            return FALSE; // the thread is in the multi-threaded apartment already
        t_oleEntered = true;
    }
    static COleMessageFilter filter; // lives to the end of the process, as the application
    g_filter = &filter;
    return TRUE;
}

void winsim::afx::LeaveOle()
{
    if (!t_oleEntered)
        return;
    CoUninitialize();
    t_oleEntered = false;
}

void AFXAPI AfxEnableControlContainer(COccManager*) {}

COleMessageFilter* AFXAPI AfxOleGetMessageFilter()
{
    return g_filter;
}
