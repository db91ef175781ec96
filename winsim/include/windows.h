// The umbrella header of the simulated Windows machine: every API set the system uses.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"
#include "errhandlingapi.h"
#include "wcrt.h"
#include "stringapiset.h"
#include "winnls.h"
#include "handleapi.h"
#include "libloaderapi.h"
#include "fileapi.h"
#include "synchapi.h"
#include "processthreadsapi.h"
#include "processenv.h"
#include "sysinfoapi.h"
#include "timezoneapi.h"
#include "ioapiset.h"
#include "securitybaseapi.h"
#include "winreg.h"
#include "winsvc.h"
#include "winbase.h"
#include "winuser.h"

#pragma GCC visibility push(default)

#pragma GCC visibility pop
