// The ATL base the system includes before the security classes.
#pragma once

#include <windows.h>

#include "atlexcept.h"
