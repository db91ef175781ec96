// The machine's settings under HKLM\Software\WinSim; declared in the public face.
#pragma once

#include "winsim/machine.h"
