// COM start-up of the single-threaded apartment.
#pragma once

#include "combaseapi.h"

// CoInitializeEx in the single-threaded apartment model.
HRESULT CoInitialize(LPVOID pvReserved);
