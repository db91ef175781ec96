// Binding one parameter of a prepared statement, with the failure traced under the name of
// the template.
#pragma once

#include "KvComn_DebugLog.h"
#include "RXDbWrapper.h"

#include <windows.h>

#include <cstdint>

// T is a zero-terminated wide text (const WCHAR*) or a signed 64-bit value.
template <class T> HRESULT BindStatementArg1(CStatement& Statement, DWORD index, T value)
{
    HRESULT hr = Statement.Bind(static_cast<int>(index), value);
    if (FAILED(hr))
        KVTRACE(KvCommon::TraceLevel::Failure, u"*** %s() - Statement.Bind() failed. [%d][0x%08x]",
                u"BindStatementArg1", static_cast<int>(index), hr);
    return hr;
}
