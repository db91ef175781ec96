// The machine's journal; declared in the public face.
#pragma once

#include "winsim/machine.h"
