#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"
