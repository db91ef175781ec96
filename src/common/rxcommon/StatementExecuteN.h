// The common run of a statement: prepare it on the database, bind at most one parameter,
// take the first step. A query then stands on its first row, or is done. `Database` is the
// SQL database helper (ISqlDataBase) that prepares the statement.
#pragma once

#include "KvComn_DebugLog.h"
#include "RXDbWrapper.h"
#include "StatementBindN.h"

#include <windows.h>

#include <string>

namespace StatementExecute
{
template <class Database>
HRESULT PrepareTraced(const char16_t* name, Database& _DataBase, const std::u16string& sql, CStatement& _Statement)
{
    HRESULT hr = _DataBase.Prepare(sql, _Statement);
    if (FAILED(hr))
        KVTRACE(KvCommon::TraceLevel::Failure, u"*** %s() - _DataBase.Prepare() failed. [%s][0x%08x]", name,
                sql.c_str(), hr);
    return hr;
}

inline HRESULT ExecuteTraced(const char16_t* name, const std::u16string& sql, CStatement& _Statement)
{
    HRESULT hr = _Statement.Execute();
    if (FAILED(hr))
        KVTRACE(KvCommon::TraceLevel::Failure, u"*** %s() - _Statement.Execute() failed. [%s][0x%08x]", name,
                sql.c_str(), hr);
    return hr;
}
} // namespace StatementExecute

template <class Database>
HRESULT ExecuteStatementArg0(Database& _DataBase, const std::u16string& sql, CStatement& _Statement)
{
    constexpr const char16_t* kName = u"ExecuteStatementArg0";
    HRESULT hr = StatementExecute::PrepareTraced(kName, _DataBase, sql, _Statement);
    return FAILED(hr) ? hr : StatementExecute::ExecuteTraced(kName, sql, _Statement);
}

// T is a zero-terminated wide text (const WCHAR*) or a signed 64-bit value.
template <class Database, class T>
HRESULT ExecuteStatementArg1(Database& _DataBase, const std::u16string& sql, DWORD index, T value,
                             CStatement& _Statement)
{
    constexpr const char16_t* kName = u"ExecuteStatementArg1";
    HRESULT hr = StatementExecute::PrepareTraced(kName, _DataBase, sql, _Statement);
    if (FAILED(hr))
        return hr;
    hr = BindStatementArg1(_Statement, index, value);
    if (FAILED(hr))
    {
        KVTRACE(KvCommon::TraceLevel::Failure, u"*** %s() - %s() failed. [%s][0x%08x]", kName, u"BindStatementArg1",
                sql.c_str(), hr);
        return hr;
    }
    return StatementExecute::ExecuteTraced(kName, sql, _Statement);
}
