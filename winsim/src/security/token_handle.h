// Token handles: the token behind a handle opened with the rights a call needs.
#pragma once

#include "security/token.h"

namespace winsim::security
{
// The token of a handle that holds `rights`; null with the last error set
// (ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED).
std::shared_ptr<Token> TokenOf(HANDLE handle, ACCESS_MASK rights);
// A new handle to the token.
HANDLE NewTokenHandle(std::shared_ptr<Token> token, ACCESS_MASK access);
} // namespace winsim::security
