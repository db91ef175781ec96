// The framework's extensions: nothing beyond afxwin.h is used.
#pragma once

#include "afxwin.h"
