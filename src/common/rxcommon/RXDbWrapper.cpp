#include "RXDbWrapper.h"

#include "KvComn_CriticalSection.h"
#include "KvComn_DebugLog.h"
#include "KvComn_Reg.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"

#include <initializer_list>

namespace Level = KvCommon::TraceLevel;
using namespace RX::Result;

namespace
{
constexpr const char16_t* kLibraryName = u"sqlite3.dll";
constexpr const char16_t* kJournalModeKey = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv";
constexpr const char16_t* kSynchronousKey = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\LockdownManager";

// Guards the reference count with loading and unloading.
KvCommon::Synchronize::CriticalSection g_LibraryLock;

// Bytes of a UTF-16 text of `characters` characters.
int Bytes(size_t characters)
{
    return static_cast<int>(characters * sizeof(char16_t));
}

// The accepted form of a mode text (compared without case), or null.
const char16_t* AcceptedForm(const std::u16string& mode, std::initializer_list<const char16_t*> forms)
{
    for (const char16_t* form : forms)
        if (KvCommon::String::IsEqual(mode, form, true))
            return form;
    return nullptr;
}
} // namespace

RXDbLib::RXDbLib()
{
    Bind(false, nullptr);
}

RXDbLib::~RXDbLib()
{
    if (IsInitialized())
        UnInitializeLibrary();
}

RXDbLib* RXDbLib::GetInstance()
{
    static RXDbLib instance;
    return &instance;
}

bool RXDbLib::Bind(bool bind, DWORD* error)
{
    return BindExports(bind,
                       {{"sqlite3_initialize", m_pfn_sqlite3_initialize},
                        {"sqlite3_shutdown", m_pfn_sqlite3_shutdown},
                        {"sqlite3_open", m_pfn_sqlite3_open},
                        {"sqlite3_open16", m_pfn_sqlite3_open16},
                        {"sqlite3_prepare_v2", m_pfn_sqlite3_prepare_v2},
                        {"sqlite3_prepare16_v2", m_pfn_sqlite3_prepare16_v2},
                        {"sqlite3_close", m_pfn_sqlite3_close},
                        {"sqlite3_reset", m_pfn_sqlite3_reset},
                        {"sqlite3_step", m_pfn_sqlite3_step},
                        {"sqlite3_bind_text", m_pfn_sqlite3_bind_text},
                        {"sqlite3_bind_text16", m_pfn_sqlite3_bind_text16},
                        {"sqlite3_bind_blob", m_pfn_sqlite3_bind_blob},
                        {"sqlite3_bind_int", m_pfn_sqlite3_bind_int},
                        {"sqlite3_bind_int64", m_pfn_sqlite3_bind_int64},
                        {"sqlite3_bind_double", m_pfn_sqlite3_bind_double},
                        {"sqlite3_bind_null", m_pfn_sqlite3_bind_null},
                        {"sqlite3_clear_bindings", m_pfn_sqlite3_clear_bindings},
                        {"sqlite3_finalize", m_pfn_sqlite3_finalize},
                        {"sqlite3_column_count", m_pfn_sqlite3_column_count},
                        {"sqlite3_column_name", m_pfn_sqlite3_column_name},
                        {"sqlite3_column_name16", m_pfn_sqlite3_column_name16},
                        {"sqlite3_column_text", m_pfn_sqlite3_column_text},
                        {"sqlite3_column_text16", m_pfn_sqlite3_column_text16},
                        {"sqlite3_column_type", m_pfn_sqlite3_column_type},
                        {"sqlite3_column_blob", m_pfn_sqlite3_column_blob},
                        {"sqlite3_column_bytes", m_pfn_sqlite3_column_bytes},
                        {"sqlite3_column_bytes16", m_pfn_sqlite3_column_bytes16},
                        {"sqlite3_column_double", m_pfn_sqlite3_column_double},
                        {"sqlite3_column_int", m_pfn_sqlite3_column_int},
                        {"sqlite3_column_int64", m_pfn_sqlite3_column_int64},
                        {"sqlite3_backup_init", m_pfn_sqlite3_backup_init},
                        {"sqlite3_backup_step", m_pfn_sqlite3_backup_step},
                        {"sqlite3_backup_finish", m_pfn_sqlite3_backup_finish},
                        {"sqlite3_errcode", m_pfn_sqlite3_errcode},
                        {"sqlite3_update_hook", m_pfn_sqlite3_update_hook},
                        {"sqlite3_get_autocommit", m_pfn_sqlite3_get_autocommit}},
                       error);
}

bool RXDbLib::Initialize(const std::u16string& path)
{
    KVTRACE(Level::Detail, u"[Enter] RXDbLib::Initialize()...");
    if (path.empty())
    {
        KVTRACE(Level::Failure, u"*** RXDbLib::Initialize() - Parameter was invalid.");
        return false;
    }
    KvCommon::Synchronize::SingleLock lock(&g_LibraryLock);
    if (m_dwReferences == 0 && !IsInitialized())
    {
        DWORD error = ERROR_SUCCESS;
        if (!InitializeLibrary(path.c_str(), false, &error))
        {
            KVTRACE(Level::Failure, u"*** RXDbLib::Initialize() - InitializeLibrary(%s) failed. [0x%08x]", path.c_str(),
                    error);
            if (IsLoaded())
                Free(); // loaded but not bound: let a later call try anew
            return false;
        }
        int rc = m_pfn_sqlite3_initialize();
        if (rc != SQLITE_OK)
        {
            KVTRACE(Level::Failure, u"*** RXDbLib::Initialize() - sqlite3_initialize() failed. [%d]", rc);
            UnInitializeLibrary();
            return false;
        }
    }
    ++m_dwReferences;
    KVTRACE(Level::Detail, u"[Leave] RXDbLib::Initialize()...");
    return true;
}

void RXDbLib::KeepUnclosed(sqlite3* connection)
{
    KvCommon::Synchronize::SingleLock lock(&g_LibraryLock);
    m_Unclosed.push_back(connection);
}

bool RXDbLib::CloseKept()
{
    std::vector<sqlite3*> still;
    for (sqlite3* connection : m_Unclosed)
    {
        int rc = m_pfn_sqlite3_close(connection);
        if (rc != SQLITE_OK)
        {
            KVTRACE(Level::Failure, u"*** RXDbLib::Uninitialize() - m_pRXDbLib->sqlite3_close() fail. error code=[%d]",
                    rc);
            still.push_back(connection);
        }
    }
    m_Unclosed = std::move(still);
    return m_Unclosed.empty();
}

bool RXDbLib::Uninitialize()
{
    KVTRACE(Level::Detail, u"[Enter] RXDbLib::Uninitialize()...");
    KvCommon::Synchronize::SingleLock lock(&g_LibraryLock);
    if (m_dwReferences == 0)
    {
        KVTRACE(Level::Failure, u"*** RXDbLib::Uninitialize() - reference counter has been 0 already.");
        return false;
    }
    if (--m_dwReferences == 0)
    {
        // SQLite is not shut down under a connection that is still open: it stays loaded
        // until that connection can be closed.
        if (!CloseKept())
        {
            KVTRACE(Level::Failure, u"*** RXDbLib::Uninitialize() - %u connection(s) could not be closed; SQLite stays "
                                    u"loaded.",
                    static_cast<DWORD>(m_Unclosed.size()));
            return true;
        }
        int rc = m_pfn_sqlite3_shutdown();
        if (rc != SQLITE_OK)
            KVTRACE(Level::Failure, u"*** RXDbLib::Uninitialize() - sqlite3_shutdown() failed. [%d]", rc);
        DWORD error = ERROR_SUCCESS;
        if (!UnInitializeLibrary(&error))
        {
            KVTRACE(Level::Failure, u"*** RXDbLib::Uninitialize() - UnInitializeLibrary() failed. [0x%08x]", error);
            return false;
        }
    }
    KVTRACE(Level::Detail, u"[Leave] RXDbLib::Uninitialize()...");
    return true;
}

HRESULT RXDatabaseInitialize(const WCHAR* directory)
{
    KVTRACE(Level::Detail, u"[Enter] RXDatabaseInitialize()...");
    std::u16string path = directory ? directory : u"";
    KvCommon::String::AddBackslash(path);
    path += kLibraryName;
    if (!RXDbLib::GetInstance()->Initialize(path))
    {
        KVTRACE(Level::Failure, u"*** RXDatabaseInitialize() - initialization fail.[%s]", path.c_str());
        return kFailed;
    }
    KVTRACE(Level::Detail, u"[Leave] RXDatabaseInitialize()...");
    return kSuccess;
}

HRESULT RXDatabaseUninitialize()
{
    KVTRACE(Level::Detail, u"[Enter] RXDatabaseUninitialize()...");
    if (!RXDbLib::GetInstance()->Uninitialize())
    {
        KVTRACE(Level::Failure, u"*** RXDatabaseUninitialize() - uninitialization fail.");
        return kFailed;
    }
    KVTRACE(Level::Detail, u"[Leave] RXDatabaseUninitialize()...");
    return kSuccess;
}

CDatabase::CDatabase() : m_pRXDbLib(RXDbLib::GetInstance())
{
}

CDatabase::~CDatabase()
{
    if (m_hDb)
        Close();
    // Statements that outlive their connection no longer reach it.
    for (CStatement* statement : m_Statements)
        statement->m_pDatabase = nullptr;
    if (m_hDb)
    {
        // Still open: the library closes it before SQLite is shut down.
        m_pRXDbLib->KeepUnclosed(m_hDb);
        m_hDb = nullptr;
    }
}

HRESULT CDatabase::Open(const std::u16string& path, const WCHAR* journalMode)
{
    KVTRACE(Level::Fine, u"[Enter] CDatabase::Open()...");
    if (!m_pRXDbLib->IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CDatabase::Open() - not initialized.");
        return kFailed;
    }
    if (m_hDb)
    {
        KVTRACE(Level::Failure, u"*** CDatabase::Open() - db already opened. close first.");
        return kFailed;
    }
    if (path.empty())
    {
        KVTRACE(Level::Failure, u"*** CDatabase::Open() - Parameter was invalid.");
        return kEmptyArgument;
    }
    int rc = m_pRXDbLib->m_pfn_sqlite3_open16(path.c_str(), &m_hDb);
    if (rc != SQLITE_OK)
    {
        KVTRACE(Level::Failure, u"*** CDatabase::Open() - m_pRXDbLib->sqlite3_open16() fail. error code=[%d]", rc);
        return kFailed;
    }
    HRESULT hr = SetJournalMode(journalMode);
    if (SUCCEEDED(hr))
        hr = SetSynchronous();
    if (FAILED(hr))
    {
        Close();
        return hr;
    }
    KVTRACE(Level::Fine, u"[Leave] CDatabase::Open()...");
    return kSuccess;
}

void CDatabase::FinalizeStatements()
{
    auto statements = m_Statements;
    for (CStatement* statement : statements)
        statement->Finalize();
}

HRESULT CDatabase::Close()
{
    KVTRACE(Level::Fine, u"[Enter] CDatabase::Close()...");
    if (!m_pRXDbLib->IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CDatabase::Close() - not initialized.");
        return kFailed;
    }
    if (!m_hDb)
    {
        KVTRACE(Level::Failure, u"*** CDatabase::Close() - db already closed.");
        return kFailed;
    }
    int rc = m_pRXDbLib->m_pfn_sqlite3_close(m_hDb);
    if (rc != SQLITE_OK && !m_Statements.empty())
    {
        // SQLite keeps a connection with live statements open: finalize them and close again.
        KVTRACE(Level::Failure, u"*** CDatabase::Close() - %u statement(s) still prepared; finalizing them.",
                static_cast<DWORD>(m_Statements.size()));
        FinalizeStatements();
        rc = m_pRXDbLib->m_pfn_sqlite3_close(m_hDb);
    }
    if (rc != SQLITE_OK)
    {
        KVTRACE(Level::Failure, u"*** CDatabase::Close() - m_pRXDbLib->sqlite3_close() fail. error code=[%d]", rc);
        return kFailed;
    }
    m_hDb = nullptr;
    KVTRACE(Level::Fine, u"[Leave] CDatabase::Close()...");
    return kSuccess;
}

HRESULT CDatabase::IsTableExist(const std::u16string& name, BOOL* exists)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CDatabase::IsTableExist()...");
    if (exists)
        *exists = FALSE;
    if (!m_pRXDbLib->IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CDatabase::IsTableExist() - not initialized.");
        return kFailed;
    }
    if (!m_hDb)
    {
        KVTRACE(Level::Failure, u"*** CDatabase::IsTableExist() - db already closed.");
        return kFailed;
    }
    if (name.empty() || !exists)
    {
        KVTRACE(Level::Failure, u"*** CDatabase::IsTableExist() - Parameter was invalid.");
        return kEmptyArgument;
    }
    // The trailing blank is part of the statement as it stands.
    static const std::u16string query = u"SELECT * FROM sqlite_master WHERE type = 'table' AND name = ? ";
    sqlite3_stmt* statement = nullptr;
    int rc = m_pRXDbLib->m_pfn_sqlite3_prepare16_v2(m_hDb, query.c_str(), Bytes(query.size() + 1), &statement,
                                                    nullptr);
    if (!statement)
    {
        KVTRACE(Level::Failure, u"*** CDatabase::IsTableExist() - m_pRXDbLib->sqlite3_prepare16_v2() does not return "
                                u"valid statement handle. error code=[%d]",
                rc);
        return kFailed;
    }
    HRESULT hr = kSuccess;
    if (rc != SQLITE_OK)
        hr = kFailed;
    else if ((rc = m_pRXDbLib->m_pfn_sqlite3_bind_text16(statement, 1, name.c_str(), Bytes(name.size()),
                                                         SQLITE_TRANSIENT)) != SQLITE_OK)
        hr = kFailed;
    else
    {
        rc = m_pRXDbLib->m_pfn_sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            *exists = TRUE;
        else if (rc != SQLITE_DONE)
            hr = kFailed;
    }
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CDatabase::IsTableExist() - m_pRXDbLib->sqlite3 fail. error code=[%d]", rc);
    m_pRXDbLib->m_pfn_sqlite3_finalize(statement);
    KVTRACE(Level::EnterLeave, u"[Leave] CDatabase::IsTableExist()...");
    return hr;
}

bool CDatabase::IsInTransaction() const
{
    return m_pRXDbLib->IsInitialized() && m_hDb && m_pRXDbLib->m_pfn_sqlite3_get_autocommit(m_hDb) == 0;
}

namespace
{
// Runs one pragma on the connection: the result of its one step. A failed prepare is traced
// with the statement text when `textOnFailure`, else with the code only.
HRESULT RunPragma(CDatabase& database, const char16_t* caller, const std::u16string& statementText,
                  bool textOnFailure)
{
    KVTRACE(Level::Fact, u"*** CDatabase::%s() - Statement [%s]", caller, statementText.c_str());
    CStatement statement;
    HRESULT hr = statement.Prepare(database, statementText);
    if (FAILED(hr))
    {
        if (textOnFailure)
            KVTRACE(Level::Failure, u"*** CDatabase::%s() - statement.Prepare(%s) failed. [0x%08x]", caller,
                    statementText.c_str(), hr);
        else
            KVTRACE(Level::Failure, u"*** CDatabase::%s() - statement.Prepare() failed. [0x%08x]", caller, hr);
        return hr;
    }
    hr = statement.Execute();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CDatabase::%s() - statement.Execute() failed. [0x%08x]", caller, hr);
    return hr;
}
} // namespace

HRESULT CDatabase::SetJournalMode(const WCHAR* mode)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CDatabase::SetJournalMode()...");
    std::u16string text;
    if (mode)
        text = mode;
    else
    {
        DWORD error = ERROR_SUCCESS;
        text = KvCommon::Storage::Reg::QueryValue(HKEY_LOCAL_MACHINE, kJournalModeKey, u"DatabaseJournalMode", u"WAL",
                                                  0, &error);
        KVTRACE(Level::Fact, u"*** CDatabase::SetJournalMode() - %s: [%s], [0x%08x]", u"DatabaseJournalMode",
                text.c_str(), error);
    }
    const char16_t* form = AcceptedForm(text, {u"DELETE", u"TRUNCATE", u"PERSIST", u"MEMORY", u"WAL", u"OFF"});
    if (!form)
    {
        KVTRACE(Level::Failure, u"*** CDatabase::SetJournalMode() - Unknown journal_mode [%s]. Fallback default.",
                text.c_str());
        form = u"WAL";
    }
    HRESULT hr = RunPragma(*this, u"SetJournalMode", std::u16string(u"PRAGMA journal_mode = ") + form, true);
    KVTRACE(Level::EnterLeave, u"[Leave] CDatabase::SetJournalMode()...");
    return hr;
}

HRESULT CDatabase::SetSynchronous()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CDatabase::SetSynchronous()...");
    DWORD error = ERROR_SUCCESS;
    std::u16string text = KvCommon::Storage::Reg::QueryValue(HKEY_LOCAL_MACHINE, kSynchronousKey,
                                                             u"DatabaseSynchronous", u"NORMAL", 0, &error);
    KVTRACE(Level::Fact, u"*** CDatabase::SetSynchronous() - %s: [%s], [0x%08x]", u"DatabaseSynchronous", text.c_str(),
            error);
    const char16_t* form = AcceptedForm(text, {u"OFF", u"NORMAL", u"FULL"});
    if (!form)
    {
        KVTRACE(Level::Failure, u"*** CDatabase::SetSynchronous() - Unknown synchronous [%s]. Fallback default.",
                text.c_str());
        form = u"NORMAL";
    }
    HRESULT hr = RunPragma(*this, u"SetSynchronous", std::u16string(u"PRAGMA synchronous = ") + form, false);
    KVTRACE(Level::EnterLeave, u"[Leave] CDatabase::SetSynchronous()...");
    return hr;
}

CStatement::CStatement() : m_pRXDbLib(RXDbLib::GetInstance())
{
}

CStatement::~CStatement()
{
    if (m_hStmt)
        Finalize();
    // Even when it could not be finalized, its connection must not reach it any more.
    if (m_pDatabase)
        m_pDatabase->m_Statements.erase(this);
}

bool CStatement::Usable(const char16_t* operation) const
{
    if (m_pRXDbLib->IsInitialized() && m_hStmt)
        return true;
    KVTRACE(Level::Failure, u"*** CStatement::%s() - not initialized.", operation);
    return false;
}

HRESULT CStatement::Prepare(CDatabase& database, const std::u16string& sql)
{
    KVTRACE(Level::Fine, u"[Enter] CStatement::Prepare()...");
    if (!m_pRXDbLib->IsInitialized() || !database.Handle())
    {
        KVTRACE(Level::Failure, u"*** CStatement::Prepare() - not initialized.");
        return kFailed;
    }
    if (m_hStmt)
    {
        KVTRACE(Level::Failure, u"*** CStatement::Prepare() - statement already created. finalize first.");
        return kFailed;
    }
    if (sql.empty())
    {
        KVTRACE(Level::Failure, u"*** CStatement::Prepare() - Parameter was invalid.");
        return kEmptyArgument;
    }
    int rc = m_pRXDbLib->m_pfn_sqlite3_prepare16_v2(database.Handle(), sql.c_str(), Bytes(sql.size() + 1), &m_hStmt,
                                                    nullptr);
    if (rc != SQLITE_OK)
    {
        if (m_hStmt)
            m_pRXDbLib->m_pfn_sqlite3_finalize(m_hStmt);
        m_hStmt = nullptr;
        KVTRACE(Level::Failure, u"*** CStatement::Prepare() - m_pRXDbLib->sqlite3_prepare16_v2() fail. error code=[%d]",
                rc);
        return kFailed;
    }
    m_pDatabase = &database;
    database.m_Statements.insert(this);
    KVTRACE(Level::Fine, u"[Leave] CStatement::Prepare()...");
    return kSuccess;
}

bool CStatement::BeginBind()
{
    KVTRACE(Level::Fine, u"[Enter] CStatement::Bind()...");
    return Usable(u"Bind");
}

HRESULT CStatement::EndBind(const char16_t* function, int rc)
{
    if (rc != SQLITE_OK)
    {
        KVTRACE(Level::Failure, u"*** CStatement::Bind() - m_pRXDbLib->%s() fail. error code=[%d]", function, rc);
        return kFailed;
    }
    KVTRACE(Level::Fine, u"[Leave] CStatement::Bind()...");
    return kSuccess;
}

HRESULT CStatement::Bind(int index, int64_t value)
{
    if (!BeginBind())
        return kFailed;
    return EndBind(u"sqlite3_bind_int64", m_pRXDbLib->m_pfn_sqlite3_bind_int64(m_hStmt, index, value));
}

HRESULT CStatement::Bind(int index, int value)
{
    if (!BeginBind())
        return kFailed;
    return EndBind(u"sqlite3_bind_int", m_pRXDbLib->m_pfn_sqlite3_bind_int(m_hStmt, index, value));
}

HRESULT CStatement::Bind(int index, const void* data, int size)
{
    if (!BeginBind())
        return kFailed;
    if (size < 1 || !data)
    {
        KVTRACE(Level::Failure, u"*** CStatement::Bind() - invalid size.");
        return kFailed;
    }
    return EndBind(u"sqlite3_bind_blob",
                   m_pRXDbLib->m_pfn_sqlite3_bind_blob(m_hStmt, index, data, size, SQLITE_TRANSIENT));
}

HRESULT CStatement::Bind(int index, const WCHAR* text)
{
    if (!BeginBind())
        return kFailed;
    if (!text)
    {
        KVTRACE(Level::Failure, u"*** CStatement::Bind() - Parameter was invalid.");
        return kEmptyArgument;
    }
    std::u16string_view view(text);
    return EndBind(u"sqlite3_bind_text16", m_pRXDbLib->m_pfn_sqlite3_bind_text16(m_hStmt, index, view.data(),
                                                                                  Bytes(view.size()), SQLITE_TRANSIENT));
}

HRESULT CStatement::Next()
{
    KVTRACE(Level::Fine, u"[Enter] CStatement::Next()...");
    if (!Usable(u"Next"))
        return kFailed;
    int rc = m_pRXDbLib->m_pfn_sqlite3_step(m_hStmt);
    switch (rc)
    {
    case SQLITE_ROW:
        break;
    case SQLITE_DONE:
        m_dwDone = 1;
        break;
    case SQLITE_FULL:
        return kDatabaseFull;
    case SQLITE_CONSTRAINT:
        return kConstraintViolated;
    case SQLITE_BUSY:
        KVTRACE(Level::Failure, u"*** CStatement::Next() - m_pRXDbLib->sqlite3_step() fail. error code = SQLITE_BUSY(%d)",
                rc);
        return kDatabaseLocked;
    default:
        KVTRACE(Level::Failure, u"*** CStatement::Next() - m_pRXDbLib->sqlite3_step() fail. error code=[%d]", rc);
        return kFailed;
    }
    KVTRACE(Level::Fine, u"[Leave] CStatement::Next()...");
    return kSuccess;
}

HRESULT CStatement::Reset()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CStatement::Reset()...");
    if (!Usable(u"Reset"))
        return kFailed;
    int rc = m_pRXDbLib->m_pfn_sqlite3_reset(m_hStmt);
    if (rc != SQLITE_OK)
    {
        KVTRACE(Level::Failure, u"*** CStatement::Reset() - m_pRXDbLib->sqlite3_reset() fail. error code=[%d]", rc);
        return kFailed;
    }
    m_dwDone = 0;
    KVTRACE(Level::EnterLeave, u"[Leave] CStatement::Reset()...");
    return kSuccess;
}

HRESULT CStatement::ClearBindings()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CStatement::ClearBindings()...");
    if (!Usable(u"ClearBindings"))
        return kFailed;
    int rc = m_pRXDbLib->m_pfn_sqlite3_clear_bindings(m_hStmt);
    if (rc != SQLITE_OK)
    {
        KVTRACE(Level::Failure, u"*** CStatement::ClearBindings() - m_pRXDbLib->sqlite3_clear_bindings() fail. error "
                                u"code=[%d]",
                rc);
        return kFailed;
    }
    m_dwDone = 0;
    KVTRACE(Level::EnterLeave, u"[Leave] CStatement::ClearBindings()...");
    return kSuccess;
}

HRESULT CStatement::Finalize()
{
    KVTRACE(Level::Fine, u"[Enter] CStatement::Finalize()...");
    if (!m_pRXDbLib->IsInitialized())
    {
        KVTRACE(Level::Failure, u"*** CStatement::Finalize() - not initialized.");
        return kFailed;
    }
    if (!m_hStmt)
    {
        KVTRACE(Level::Failure, u"*** CStatement::Finalize() - statement already finalized.");
        return kFailed;
    }
    int rc = m_pRXDbLib->m_pfn_sqlite3_finalize(m_hStmt);
    m_hStmt = nullptr;
    m_dwDone = 0;
    if (m_pDatabase)
        m_pDatabase->m_Statements.erase(this);
    m_pDatabase = nullptr;
    if (rc != SQLITE_OK)
    {
        KVTRACE(Level::Failure, u"*** CStatement::Finalize() - m_pRXDbLib->sqlite3_finalize() fail. error code=[%d]", rc);
        return kFailed;
    }
    KVTRACE(Level::Fine, u"[Leave] CStatement::Finalize()...");
    return kSuccess;
}

int64_t CStatement::GetInt64(int column)
{
    return Usable(u"GetInt64") ? m_pRXDbLib->m_pfn_sqlite3_column_int64(m_hStmt, column) : -1;
}

int CStatement::GetInt(int column)
{
    return Usable(u"GetInt") ? m_pRXDbLib->m_pfn_sqlite3_column_int(m_hStmt, column) : -1;
}

const void* CStatement::GetBlob(int column, int* size)
{
    if (!Usable(u"GetBlob"))
        return nullptr;
    int bytes = m_pRXDbLib->m_pfn_sqlite3_column_bytes(m_hStmt, column);
    if (size)
        *size = bytes;
    return bytes > 0 ? m_pRXDbLib->m_pfn_sqlite3_column_blob(m_hStmt, column) : nullptr;
}

const WCHAR* CStatement::GetText(int column)
{
    if (!Usable(u"GetText"))
        return nullptr;
    return static_cast<const WCHAR*>(m_pRXDbLib->m_pfn_sqlite3_column_text16(m_hStmt, column));
}
