// The library exports only the Win32 functions and the public face (winsim/include). The few
// internal functions that the layer's own tool and tests call from outside the library carry
// WINSIM_INTERNAL, so that they stay reachable without putting the rest on the dynamic
// linker's list.
#pragma once

#define WINSIM_INTERNAL __attribute__((visibility("default")))
