// How the stores' non-throwing forms turn the storage exception into results: the queries
// with an error output fall back to their default, and the static helpers report a code.
#pragma once

#include "KvComn_Exception.h"

namespace KvCommon::Storage
{
// Runs a throwing query; a storage exception becomes `fallback` and its code goes to *error.
template <class Result, class Query> Result OrDefault(Query query, Result fallback, DWORD* error)
{
    try
    {
        return query();
    }
    catch (Exception* e)
    {
        if (error)
            *error = e->GetCode();
        delete e;
        return fallback;
    }
}

// Runs storage work that must not throw: 0, the storage exception's code, or STG_E_UNKNOWN
// for any other exception.
template <class Work> DWORD Attempt(Work work) noexcept
{
    constexpr DWORD kUnknown = static_cast<DWORD>(STG_E_UNKNOWN);
    try
    {
        work();
        return ERROR_SUCCESS;
    }
    catch (Exception* e)
    {
        DWORD code = e ? e->GetCode() : kUnknown;
        delete e;
        return code;
    }
    catch (KvCommon::Exception::Base* e)
    {
        delete e;
        return kUnknown;
    }
    catch (...)
    {
        return kUnknown;
    }
}
} // namespace KvCommon::Storage
