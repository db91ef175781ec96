// The SQL database helper: one SQLite connection for a database owner, with table creation,
// a table test, statement preparation and a transaction with its commit and rollback
// statements ready. It holds one reference to the SQLite library while initialised.
#pragma once

#include "RXDbWrapper.h"

#include <windows.h>

#include <string>

class ISqlDataBase
{
public:
    virtual ~ISqlDataBase() = default;
    // Creates the table with the statement unless it exists.
    virtual HRESULT CreateTable(const std::u16string& name, const std::u16string& statement) = 0;
    // Opens a transaction, then prepares the statement; the caller runs it and then the commit
    // or the rollback statement.
    virtual HRESULT Prepare(const std::u16string& sql, CStatement& statement, CStatement& commit,
                            CStatement& rollback) = 0;
    virtual HRESULT Prepare(const std::u16string& sql, CStatement& statement) = 0;
    virtual HRESULT IsTableExisted(const std::u16string& name, bool* exists) = 0;
};

class CSqlDataBase : public ISqlDataBase
{
public:
    CSqlDataBase(const std::u16string& sqliteDirectory, const std::u16string& databasePath);
    // Uninitialises what is still initialised, so that the connection and the library reference
    // go on every road out of the owner.
    ~CSqlDataBase() override;
    CSqlDataBase(const CSqlDataBase&) = delete;
    CSqlDataBase& operator=(const CSqlDataBase&) = delete;

    // Loads the library and opens the database: 0x00040200, or the failure with nothing held.
    HRESULT Initialize();
    // Closes and frees the database and gives the library reference back.
    HRESULT Uninitialize();

    HRESULT CreateTable(const std::u16string& name, const std::u16string& statement) override;
    HRESULT Prepare(const std::u16string& sql, CStatement& statement, CStatement& commit,
                    CStatement& rollback) override;
    HRESULT Prepare(const std::u16string& sql, CStatement& statement) override;
    HRESULT IsTableExisted(const std::u16string& name, bool* exists) override;
    // Prepares "COMMIT TRANSACTION" and "ROLLBACK TRANSACTION" and runs "BEGIN TRANSACTION".
    virtual HRESULT PrepareTransaction(CStatement& commit, CStatement& rollback);
    // Runs the rollback statement while a transaction is still open: SQLite has already
    // rolled back after some failures (a full database), and a second rollback would fail.
    void Rollback(CStatement& rollback);

private:
    CDatabase* m_pDatabase = nullptr;
    std::u16string m_strSqliteDirectory;
    std::u16string m_strDatabasePath;
};

// A base of statement handlers, for owners that run statements through handler objects.
class CStatementHandler
{
public:
    virtual ~CStatementHandler();
    virtual HRESULT Handle(CStatement& statement) = 0;
    virtual HRESULT Text(std::u16string& sql) = 0;
    virtual HRESULT Name(std::u16string& text);
    virtual HRESULT Description(std::u16string& text);
    virtual HRESULT Before();
    virtual HRESULT After();
    virtual HRESULT Cancel();
};
