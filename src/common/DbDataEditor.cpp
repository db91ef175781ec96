#include "DbDataEditor.h"

#include "KvComn_DebugLog.h"
#include "RX_ResultCodes.h"

#include <new>

namespace Level = KvCommon::TraceLevel;
using namespace RX::Result;

namespace
{
constexpr const char16_t* kBegin = u"BEGIN TRANSACTION";
constexpr const char16_t* kCommit = u"COMMIT TRANSACTION";
constexpr const char16_t* kRollback = u"ROLLBACK TRANSACTION";
} // namespace

CSqlDataBase::CSqlDataBase(const std::u16string& sqliteDirectory, const std::u16string& databasePath)
    : m_strSqliteDirectory(sqliteDirectory), m_strDatabasePath(databasePath)
{
}

CSqlDataBase::~CSqlDataBase()
{
    if (m_pDatabase)
        Uninitialize();
}

HRESULT CSqlDataBase::Initialize()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CSqlDataBase::Initialize()...");
    if (m_pDatabase)
    {
        // "was already existed" is the line's text as it stands.
        KVTRACE(Level::Failure, u"*** CSqlDataBase::Initialize() - this->m_pDatabase was already existed.");
        return kInvalidState;
    }
    HRESULT hr = RXDatabaseInitialize(m_strSqliteDirectory.c_str());
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::Initialize() - RXDatabaseInitialize() failed. [0x%08x]", hr);
        return hr;
    }
    m_pDatabase = new (std::nothrow) CDatabase();
    if (!m_pDatabase)
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::Initialize() - this->m_pDatabase was invalid.");
        RXDatabaseUninitialize();
        return kNoMemory;
    }
    hr = m_pDatabase->Open(m_strDatabasePath, nullptr);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::Initialize() - this->m_pDatabase->Open(%s) failed. [0x%08x]",
                m_strDatabasePath.c_str(), hr);
        delete m_pDatabase;
        m_pDatabase = nullptr;
        RXDatabaseUninitialize();
        return hr;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CSqlDataBase::Initialize()...");
    return hr;
}

HRESULT CSqlDataBase::Uninitialize()
{
    KVTRACE(Level::EnterLeave, u"[Enter] CSqlDataBase::Uninitialize()...");
    HRESULT result = kSuccess;
    if (m_pDatabase)
    {
        HRESULT hr = m_pDatabase->Close();
        if (FAILED(hr))
        {
            KVTRACE(Level::Failure, u"*** CSqlDataBase::Uninitialize() - this->m_pDatabase->Close() failed. [0x%08x]",
                    hr);
            result = hr;
        }
        // A connection that could not be closed goes to the library, which closes it before
        // SQLite is shut down.
        delete m_pDatabase;
        m_pDatabase = nullptr;
    }
    HRESULT hr = RXDatabaseUninitialize();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::Uninitialize() - ::RXDatabaseUninitialize() failed. [0x%08x]", hr);
        if (SUCCEEDED(result))
            result = hr;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CSqlDataBase::Uninitialize()...");
    return result;
}

HRESULT CSqlDataBase::CreateTable(const std::u16string& name, const std::u16string& statement)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CSqlDataBase::CreateTable()...");
    if (!m_pDatabase)
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::CreateTable() - this->m_pDatabase was invalid.");
        return kInvalidState;
    }
    if (name.empty() || statement.empty())
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::CreateTable() - _tszTableName/_tszCreateTableStatement was empty.");
        return kEmptyArgument;
    }
    BOOL exists = FALSE;
    HRESULT hr = m_pDatabase->IsTableExist(name, &exists);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::CreateTable() - this->m_pDatabase->IsTableExist(%s) failed. [0x%08x]",
                name.c_str(), hr);
        return hr;
    }
    if (exists)
        return hr;
    CStatement cStatement;
    hr = cStatement.Prepare(*m_pDatabase, statement);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::CreateTable() - cStatement.Prepare(%s) failed. [0x%08x]",
                statement.c_str(), hr);
        return hr;
    }
    hr = cStatement.Execute();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CSqlDataBase::CreateTable() - cStatement.Execute() failed. [0x%08x]", hr);
    KVTRACE(Level::EnterLeave, u"[Leave] CSqlDataBase::CreateTable()...");
    return hr;
}

HRESULT CSqlDataBase::IsTableExisted(const std::u16string& name, bool* exists)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CSqlDataBase::IsTableExisted()...");
    if (exists)
        *exists = false;
    if (!m_pDatabase)
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::IsTableExisted() - this->m_pDatabase was invalid.");
        return kInvalidState;
    }
    BOOL found = FALSE;
    HRESULT hr = m_pDatabase->IsTableExist(name, &found);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure,
                u"*** CSqlDataBase::IsTableExisted() - this->m_pDatabase->IsTableExist(%s) failed. [0x%08x]",
                name.c_str(), hr);
        return hr;
    }
    if (exists)
        *exists = found != FALSE;
    KVTRACE(Level::EnterLeave, u"[Leave] CSqlDataBase::IsTableExisted()...");
    return hr;
}

HRESULT CSqlDataBase::Prepare(const std::u16string& sql, CStatement& statement)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CSqlDataBase::Prepare()...");
    if (!m_pDatabase)
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::Prepare() - this->m_pDatabase was invalid.");
        return kInvalidState;
    }
    HRESULT hr = statement.Prepare(*m_pDatabase, sql);
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** CSqlDataBase::Prepare() - _rStatement.Prepare(%s) failed. [0x%08x]", sql.c_str(),
                hr);
    KVTRACE(Level::EnterLeave, u"[Leave] CSqlDataBase::Prepare()...");
    return hr;
}

HRESULT CSqlDataBase::Prepare(const std::u16string& sql, CStatement& statement, CStatement& commit,
                              CStatement& rollback)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CSqlDataBase::Prepare()...");
    if (!m_pDatabase)
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::Prepare() - this->m_pDatabase was invalid.");
        return kInvalidState;
    }
    HRESULT hr = PrepareTransaction(commit, rollback);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::Prepare() - this->PrepareTransaction() failed. [0x%08x]", hr);
        return hr;
    }
    hr = Prepare(sql, statement);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::Prepare() - this->Prepare(%s) failed. [0x%08x]", sql.c_str(), hr);
        Rollback(rollback);
        return hr;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CSqlDataBase::Prepare()...");
    return hr;
}

HRESULT CSqlDataBase::PrepareTransaction(CStatement& commit, CStatement& rollback)
{
    KVTRACE(Level::EnterLeave, u"[Enter] CSqlDataBase::PrepareTransaction()...");
    CStatement cBeginStatement;
    CDatabase none;
    CDatabase& database = m_pDatabase ? *m_pDatabase : none;
    HRESULT hr = cBeginStatement.Prepare(database, kBegin);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::PrepareTransaction() - cBeginStatement.Prepare(%s) failed. [0x%08x]",
                kBegin, hr);
        return hr;
    }
    hr = commit.Prepare(database, kCommit);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::PrepareTransaction() - _rCommitStatement.Prepare(%s) failed. "
                                u"[0x%08x]",
                kCommit, hr);
        return hr;
    }
    hr = rollback.Prepare(database, kRollback);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::PrepareTransaction() - _rRollbackStatement.Prepare(%s) failed. "
                                u"[0x%08x]",
                kRollback, hr);
        return hr;
    }
    hr = cBeginStatement.Execute();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** CSqlDataBase::PrepareTransaction() - cBeginStatement.Execute() failed. [0x%08x]",
                hr);
        return hr;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] CSqlDataBase::PrepareTransaction()...");
    return kSuccess;
}

void CSqlDataBase::Rollback(CStatement& rollback)
{
    if (m_pDatabase && m_pDatabase->IsInTransaction())
        rollback.Execute();
}

CStatementHandler::~CStatementHandler() = default;

HRESULT CStatementHandler::Name(std::u16string& text)
{
    text.clear();
    return kNotApplicable;
}

HRESULT CStatementHandler::Description(std::u16string& text)
{
    text.clear();
    return kNotApplicable;
}

HRESULT CStatementHandler::Before()
{
    return kNotApplicable;
}

HRESULT CStatementHandler::After()
{
    return kNotApplicable;
}

HRESULT CStatementHandler::Cancel()
{
    return kNotApplicable;
}
