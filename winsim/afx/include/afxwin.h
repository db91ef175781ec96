// The application framework: everything a framework program includes.
//
// Start-up steps can be made to fail for tests through the machine's faults
// (HKLM\Software\WinSim\Faults, REG_DWORD 1): "AfxOleInit", "InitCommonControlsEx",
// "CObject::operator new", "AfxRegisterClass", "CWnd::CreateEx", "CWnd::PostMessage".
#pragma once

#include <windows.h>

#include "afxobject.h"
#include "afxmsgmap.h"
#include "afxstr.h"
#include "afxwnd.h"
#include "afxapp.h"
