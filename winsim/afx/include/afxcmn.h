// The framework's common controls: the Windows common-controls declarations.
#pragma once

#include "afxwin.h"

#include <commctrl.h>
