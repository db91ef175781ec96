// The HANDLE owner, from the public owners.
#pragma once

#include "winsim/unique_handle.h"
