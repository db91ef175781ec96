// COM start-up of the single-threaded apartment.
#pragma once

#include "combaseapi.h"

#pragma GCC visibility push(default)

// CoInitializeEx in the single-threaded apartment model.
HRESULT CoInitialize(LPVOID pvReserved);

#pragma GCC visibility pop
