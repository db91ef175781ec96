// The local database's SQLite, reached through "sqlite3.dll", which is loaded at run time
// and bound by name: one process-wide binding with a reference count (the first reference
// loads the library and initialises SQLite, the last shuts it down and unloads it), a
// connection (CDatabase) and a prepared statement (CStatement) that turn every SQLite result
// into one of the product's result codes. No busy time-out is set: a step that meets another
// connection's lock fails at once with 0x80040279.
#pragma once

#include "KvComn_Library.h"

#include <windows.h>

#include <sqlite3.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class RXDbLib : public KvCommon::Library::Wrapper
{
public:
    RXDbLib();
    // Unbinds and unloads a library still loaded, without shutting SQLite down.
    ~RXDbLib() override;

    static RXDbLib* GetInstance();

    // One reference: the first loads and binds the library at `path` and initialises SQLite.
    bool Initialize(const std::u16string& path);
    // Gives one reference back; the last shuts SQLite down and unloads the library. False
    // when no reference is held.
    bool Uninitialize();
    // Resolves all 35 entry points in their fixed order, then sqlite3_get_autocommit, which
    // tells whether a transaction is still open (every one must be exported).
    bool Bind(bool bind, DWORD* error) override;

    decltype(&::sqlite3_initialize) m_pfn_sqlite3_initialize = nullptr;
    decltype(&::sqlite3_shutdown) m_pfn_sqlite3_shutdown = nullptr;
    decltype(&::sqlite3_open) m_pfn_sqlite3_open = nullptr;
    decltype(&::sqlite3_open16) m_pfn_sqlite3_open16 = nullptr;
    decltype(&::sqlite3_prepare_v2) m_pfn_sqlite3_prepare_v2 = nullptr;
    decltype(&::sqlite3_prepare16_v2) m_pfn_sqlite3_prepare16_v2 = nullptr;
    decltype(&::sqlite3_close) m_pfn_sqlite3_close = nullptr;
    decltype(&::sqlite3_reset) m_pfn_sqlite3_reset = nullptr;
    decltype(&::sqlite3_step) m_pfn_sqlite3_step = nullptr;
    decltype(&::sqlite3_bind_text) m_pfn_sqlite3_bind_text = nullptr;
    decltype(&::sqlite3_bind_text16) m_pfn_sqlite3_bind_text16 = nullptr;
    decltype(&::sqlite3_bind_blob) m_pfn_sqlite3_bind_blob = nullptr;
    decltype(&::sqlite3_bind_int) m_pfn_sqlite3_bind_int = nullptr;
    decltype(&::sqlite3_bind_int64) m_pfn_sqlite3_bind_int64 = nullptr;
    decltype(&::sqlite3_bind_double) m_pfn_sqlite3_bind_double = nullptr;
    decltype(&::sqlite3_bind_null) m_pfn_sqlite3_bind_null = nullptr;
    decltype(&::sqlite3_clear_bindings) m_pfn_sqlite3_clear_bindings = nullptr;
    decltype(&::sqlite3_finalize) m_pfn_sqlite3_finalize = nullptr;
    decltype(&::sqlite3_column_count) m_pfn_sqlite3_column_count = nullptr;
    decltype(&::sqlite3_column_name) m_pfn_sqlite3_column_name = nullptr;
    decltype(&::sqlite3_column_name16) m_pfn_sqlite3_column_name16 = nullptr;
    decltype(&::sqlite3_column_text) m_pfn_sqlite3_column_text = nullptr;
    decltype(&::sqlite3_column_text16) m_pfn_sqlite3_column_text16 = nullptr;
    decltype(&::sqlite3_column_type) m_pfn_sqlite3_column_type = nullptr;
    decltype(&::sqlite3_column_blob) m_pfn_sqlite3_column_blob = nullptr;
    decltype(&::sqlite3_column_bytes) m_pfn_sqlite3_column_bytes = nullptr;
    decltype(&::sqlite3_column_bytes16) m_pfn_sqlite3_column_bytes16 = nullptr;
    decltype(&::sqlite3_column_double) m_pfn_sqlite3_column_double = nullptr;
    decltype(&::sqlite3_column_int) m_pfn_sqlite3_column_int = nullptr;
    decltype(&::sqlite3_column_int64) m_pfn_sqlite3_column_int64 = nullptr;
    decltype(&::sqlite3_backup_init) m_pfn_sqlite3_backup_init = nullptr;
    decltype(&::sqlite3_backup_step) m_pfn_sqlite3_backup_step = nullptr;
    decltype(&::sqlite3_backup_finish) m_pfn_sqlite3_backup_finish = nullptr;
    decltype(&::sqlite3_errcode) m_pfn_sqlite3_errcode = nullptr;
    decltype(&::sqlite3_update_hook) m_pfn_sqlite3_update_hook = nullptr;
    decltype(&::sqlite3_get_autocommit) m_pfn_sqlite3_get_autocommit = nullptr;

    // Takes a connection that its database could not close: it is closed again before SQLite
    // is shut down, and SQLite stays up while it cannot be.
    void KeepUnclosed(sqlite3* connection);

private:
    // Under the lock, at the last release: closes the kept connections; false when one stays.
    bool CloseKept();

    DWORD m_dwReferences = 0;
    std::vector<sqlite3*> m_Unclosed;
};

// Loads "sqlite3.dll" from the folder (the bare name for a null or empty folder): 0x00040200
// or 0x80040201.
HRESULT RXDatabaseInitialize(const WCHAR* directory);
HRESULT RXDatabaseUninitialize();

class CStatement;

class CDatabase
{
public:
    CDatabase();
    // Closes an open connection, ignoring the result.
    virtual ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // Opens the file and applies the journal mode (null: the registry's) and the synchronous
    // mode of the registry.
    HRESULT Open(const std::u16string& path, const WCHAR* journalMode);
    HRESULT Close();
    HRESULT IsTableExist(const std::u16string& name, BOOL* exists);
    HRESULT SetJournalMode(const WCHAR* mode);
    HRESULT SetSynchronous();
    // Whether a transaction is open on the connection. SQLite ends a transaction itself on
    // some failures (a full database among them), so a rollback is due only while this holds.
    bool IsInTransaction() const;

    sqlite3* Handle() const { return m_hDb; }

private:
    friend class CStatement;
    // Finalizes every statement still prepared on this connection.
    void FinalizeStatements();

    RXDbLib* m_pRXDbLib;
    sqlite3* m_hDb = nullptr;
    std::set<CStatement*> m_Statements; // prepared on this connection and not finalized
};

class CStatement
{
public:
    CStatement();
    virtual ~CStatement();
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    HRESULT Prepare(CDatabase& database, const std::u16string& sql);
    HRESULT Bind(int index, int64_t value);
    HRESULT Bind(int index, int value);
    HRESULT Bind(int index, const void* data, int size);
    HRESULT Bind(int index, const WCHAR* text);
    HRESULT Next();
    HRESULT Execute() { return Next(); }
    HRESULT Reset();
    HRESULT ClearBindings();
    HRESULT Finalize();
    DWORD IsDone() const { return m_dwDone; }

    int64_t GetInt64(int column);
    int GetInt(int column);
    const void* GetBlob(int column, int* size);
    const WCHAR* GetText(int column);

private:
    friend class CDatabase;
    bool Usable(const char16_t* operation) const;
    // A bind's enter line and test of the statement, and its outcome for SQLite's result.
    bool BeginBind();
    HRESULT EndBind(const char16_t* function, int rc);

    RXDbLib* m_pRXDbLib;
    sqlite3_stmt* m_hStmt = nullptr;
    DWORD m_dwDone = 0;
    CDatabase* m_pDatabase = nullptr; // the connection that prepared the statement
};
