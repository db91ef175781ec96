#include "UploadDataEditor.h"

#include "KvComn_DebugLog.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"
#include "StatementExecuteN.h"

#include <new>

namespace Level = KvCommon::TraceLevel;
using namespace RX::Result;

namespace
{
struct TableTexts
{
    const char16_t* name;
    const char16_t* create;
    const char16_t* insert;
    const char16_t* ids;
    const char16_t* notSent;
    const char16_t* byId;
    const char16_t* idByGuid;
    const char16_t* deleteById;
    const char16_t* deleteByGuid;
    const char16_t* update;
    const char16_t* count;
};

constexpr TableTexts kWarning = {
    u"warning",
    u"CREATE TABLE warning (id INTEGER PRIMARY KEY AUTOINCREMENT,http_guid TEXT UNIQUE COLLATE NOCASE,type "
    u"INTEGER,option INTEGER,cdlen INTEGER,msg BLOB,agent_pending INTEGER,blocked_file_path TEXT)",
    u"INSERT INTO warning ( http_guid,type,option,cdlen,msg,agent_pending,blocked_file_path) VALUES(?, ?, ?, ?, ?, "
    u"?, ?)",
    u"SELECT id from warning order by id LIMIT ? ",
    u"SELECT id from warning WHERE agent_pending = 0",
    u"SELECT * from warning WHERE id = ?",
    u"SELECT id from warning WHERE http_guid = ?",
    u"DELETE from warning WHERE id = ?",
    u"DELETE from warning WHERE http_guid = ?",
    u"UPDATE warning SET agent_pending= ? WHERE http_guid= ?",
    u"SELECT COUNT(id) from warning",
};

constexpr TableTexts kInformation = {
    u"information",
    u"CREATE TABLE information (id INTEGER PRIMARY KEY AUTOINCREMENT,http_guid TEXT UNIQUE COLLATE NOCASE,type "
    u"INTEGER,option INTEGER,cdlen INTEGER,msg BLOB,agent_pending INTEGER,blocked_file_path TEXT)",
    u"INSERT INTO information ( http_guid,type,option,cdlen,msg,agent_pending,blocked_file_path) VALUES(?, ?, ?, ?, "
    u"?, ?, ?)",
    u"SELECT id from information order by id LIMIT ? ",
    u"SELECT id from information WHERE agent_pending = 0",
    u"SELECT * from information WHERE id = ?",
    u"SELECT id from information WHERE http_guid = ?",
    u"DELETE from information WHERE id = ?",
    u"DELETE from information WHERE http_guid = ?",
    u"UPDATE information SET agent_pending= ? WHERE http_guid= ?",
    u"SELECT COUNT(id) from information",
};

constexpr const char16_t* kIndexes[] = {
    u"CREATE INDEX IF NOT EXISTS WARNING_PENDING_INDEX ON warning (agent_pending)",
    u"CREATE INDEX IF NOT EXISTS INFORMATION_PENDING_INDEX ON information (agent_pending)",
    u"CREATE INDEX IF NOT EXISTS WARNING_GUID_INDEX ON warning (http_guid)",
    u"CREATE INDEX IF NOT EXISTS INFORMATION_GUID_INDEX ON information (http_guid)",
};

// The texts of a table selector, or null for any other value.
const TableTexts* TextsOf(DWORD table)
{
    switch (table)
    {
    case RX_UPLOAD_DATA_VALUE_SUB_TYPE_WARNING_TABLE: return &kWarning;
    case RX_UPLOAD_DATA_VALUE_SUB_TYPE_INFORMATION_TABLE: return &kInformation;
    default: return nullptr;
    }
}

const TableTexts* CheckedTexts(const char16_t* caller, DWORD table)
{
    const TableTexts* texts = TextsOf(table);
    if (!texts)
        KVTRACE(Level::Failure, u"*** UploadDataEditor::%s() - invalid table type. [0x%08x]", caller, table);
    return texts;
}

// Appends column 0 of each row to the list, leaving out 0.
class ConvertToIDsPred : public UploadDataEditor::ConvertStatementPred
{
public:
    explicit ConvertToIDsPred(RX::DataTypes::IdList* ids) : m_pIds(ids) {}
    void operator()(CStatement& statement) override
    {
        int64_t id = statement.GetInt64(0);
        if (id != 0)
            m_pIds->push_back(id);
    }

private:
    RX::DataTypes::IdList* m_pIds;
};
} // namespace

bool ConvertToUploadDataRecord(CStatement& statement, UploadDataRecord& record)
{
    // Built aside, so that a row that does not convert leaves the record as it was.
    UploadDataRecord row = record;
    row.id = statement.GetInt64(0);
    const WCHAR* guid = statement.GetText(1);
    if (!guid)
    {
        KVTRACE(Level::Failure, u"*** ConvertToUploadDataRecord() - ptr_guid is invalid.");
        return false;
    }
    if (!CGuid::FromString(guid, row.info.http_guid))
    {
        KVTRACE(Level::Failure, u"*** ConvertToUploadDataRecord() - CGuid::FromString(%s) failed.", guid);
        return false;
    }
    row.info.type = static_cast<DWORD>(statement.GetInt(2));
    row.info.option = static_cast<DWORD>(statement.GetInt(3));
    row.info.cdlen = static_cast<DWORD>(statement.GetInt(4));
    int size = 0;
    const void* bytes = statement.GetBlob(5, &size);
    row.msg = bytes && size > 0 ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)) : std::string();
    row.agent_pending = statement.GetInt(6) != 0;
    const WCHAR* path = statement.GetText(7);
    if (!path)
    {
        KVTRACE(Level::Failure, u"*** ConvertToUploadDataRecord() - ptr_path is invalid.");
        return false;
    }
    row.blocked_file_path = path;
    record = std::move(row);
    return true;
}

UploadDataEditor::UploadDataEditor(const std::u16string& sqliteDirectory, const std::u16string& databasePath)
    : sql_db_(sqliteDirectory, databasePath)
{
}

int64_t& UploadDataEditor::CountOf(DWORD table)
{
    return table == RX_UPLOAD_DATA_VALUE_SUB_TYPE_WARNING_TABLE ? warning_count_ : information_count_;
}

HRESULT UploadDataEditor::Insert(DWORD table, const UploadDataRecord& record)
{
    const TableTexts* texts = TextsOf(table);
    if (!texts)
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Insert() - invalid type. [0x%08x]", table);
        return kFailed;
    }
    CStatement statement;
    HRESULT hr = sql_db_.Prepare(texts->insert, statement);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Insert() - sql_db_.Prepare(%s) failed. [0x%08x]", texts->insert,
                hr);
        return hr;
    }
    const std::u16string guid = GuidToString(record.info.http_guid);
    int parameter = 1;
    hr = statement.Bind(parameter, guid.c_str());
    if (SUCCEEDED(hr))
        hr = statement.Bind(++parameter, static_cast<int>(record.info.type));
    if (SUCCEEDED(hr))
        hr = statement.Bind(++parameter, static_cast<int>(record.info.option));
    if (SUCCEEDED(hr))
        hr = statement.Bind(++parameter, static_cast<int>(record.info.cdlen));
    ++parameter;
    if (SUCCEEDED(hr) && !record.msg.empty()) // empty bytes stay NULL
        hr = statement.Bind(parameter, record.msg.data(), static_cast<int>(record.msg.size()));
    if (SUCCEEDED(hr))
        hr = statement.Bind(++parameter, record.agent_pending ? 1 : 0);
    if (SUCCEEDED(hr))
        hr = statement.Bind(++parameter, record.blocked_file_path.c_str());
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Insert() - statement.Bind() failed. [%d][0x%08x]", parameter, hr);
        return hr;
    }
    hr = statement.Execute();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Insert() - statement.Execute() failed. [%s][0x%08x]",
                texts->insert, hr);
    return hr;
}

HRESULT UploadDataEditor::Transfer(CStatement& statement, ConvertStatementPred& pred)
{
    HRESULT hr = kSuccess;
    try
    {
        while (SUCCEEDED(hr) && !statement.IsDone())
        {
            pred(statement);
            hr = statement.Next();
            if (FAILED(hr))
                KVTRACE(Level::Failure, u"*** UploadDataEditor::Transfer() - cStatement.Next() failed. [0x%08x]", hr);
        }
    }
    catch (const std::bad_alloc&)
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Transfer() - memory allocate error.");
        hr = kNoMemory;
    }
    catch (...)
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Transfer() - unknown exception.");
        hr = kNoMemory;
    }
    return hr;
}

HRESULT UploadDataEditor::ListIds(const char16_t* caller, DWORD table, const std::u16string& sql,
                                  const int64_t* limit, RX::DataTypes::IdList& ids)
{
    CStatement statement;
    HRESULT hr = limit ? ExecuteStatementArg1(sql_db_, sql, 1, *limit, statement)
                       : ExecuteStatementArg0(sql_db_, sql, statement);
    if (FAILED(hr))
    {
        if (limit)
            KVTRACE(Level::Failure, u"*** UploadDataEditor::%s() - ExecuteStatement() failed. table:[%d], limit:[%I64d] "
                                    u"[0x%08x]",
                    caller, table, *limit, hr);
        else
            KVTRACE(Level::Failure, u"*** UploadDataEditor::%s() - ExecuteStatement() failed. table:[%d] [0x%08x]",
                    caller, table, hr);
        return hr;
    }
    if (statement.IsDone())
    {
        KVTRACE(Level::Fact, u"UploadDataEditor::%s() - No record was found.", caller);
        return kNothingFound;
    }
    ConvertToIDsPred pred(&ids);
    hr = Transfer(statement, pred);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::%s() - this->Transfer() failed. [0x%08x]", caller, hr);
        return hr == kNoMemory ? kNothingDone : hr;
    }
    return kSuccess;
}

HRESULT UploadDataEditor::GetIDs(DWORD table, int64_t limit, RX::DataTypes::IdList& ids)
{
    KVTRACE(Level::EnterLeave, u"[Enter]*** UploadDataEditor::GetIDs() -  table:[%d]", table);
    ids.clear();
    const TableTexts* texts = CheckedTexts(u"GetIDs", table);
    if (!texts)
        return kFailed;
    HRESULT hr = ListIds(u"GetIDs", table, texts->ids, &limit, ids);
    if (hr == kSuccess)
        KVTRACE(Level::EnterLeave, u"[Leave]*** UploadDataEditor::GetIDs() -  table:[%d], record_num:[%Iu]", table,
                ids.size());
    return hr;
}

HRESULT UploadDataEditor::GetNotSentIDs(DWORD table, RX::DataTypes::IdList& ids)
{
    KVTRACE(Level::EnterLeave, u"[Enter]*** UploadDataEditor::GetNotSentIDs() -  table:[%d]", table);
    ids.clear();
    const TableTexts* texts = CheckedTexts(u"GetNotSentIDs", table);
    if (!texts)
        return kFailed;
    HRESULT hr = ListIds(u"GetNotSentIDs", table, texts->notSent, nullptr, ids);
    if (hr == kSuccess)
        KVTRACE(Level::EnterLeave,
                u"[Leave]*** UploadDataEditor::GetNotSentIDs() -  table:[%d], not_sent_record_num:[%Iu]", table,
                ids.size());
    return hr;
}

HRESULT UploadDataEditor::SelectRecord(const char16_t* caller, DWORD table, const std::u16string& sql, int64_t id,
                                       const WCHAR* guid, UploadDataRecord& record)
{
    CStatement statement;
    HRESULT hr = guid ? ExecuteStatementArg1(sql_db_, sql, 1, guid, statement)
                      : ExecuteStatementArg1(sql_db_, sql, 1, id, statement);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::%s() - ExecuteStatementArg1() failed. table:[%d] [0x%08x]",
                caller, table, hr);
        return hr;
    }
    if (statement.IsDone())
    {
        KVTRACE(Level::Fact, u"UploadDataEditor::%s() - No record was found.", caller);
        return kNothingFound;
    }
    if (!ConvertToUploadDataRecord(statement, record))
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::%s() - ConvertToUploadDataRecord() failed.", caller);
        return kFailed;
    }
    return kSuccess;
}

HRESULT UploadDataEditor::SelectById(DWORD table, UploadDataRecord& record)
{
    const TableTexts* texts = CheckedTexts(u"SelectById", table);
    if (!texts)
        return kFailed;
    return SelectRecord(u"SelectById", table, texts->byId, record.id, nullptr, record);
}

HRESULT UploadDataEditor::SelectByGuid(DWORD table, UploadDataRecord& record)
{
    if (table != RX_UPLOAD_DATA_VALUE_SUB_TYPE_WARNING_TABLE)
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::SelectByGuid() - invalid table type. [0x%08x]", table);
        return kFailed;
    }
    const std::u16string guid = GuidToString(record.info.http_guid);
    return SelectRecord(u"SelectByGuid", table, u"SELECT * from warning WHERE http_guid = ?", 0, guid.c_str(), record);
}

HRESULT UploadDataEditor::SelectByGuid(DWORD table, const CGuid& guid, int64_t& id)
{
    const TableTexts* texts = CheckedTexts(u"SelectByGuid", table);
    if (!texts)
        return kFailed;
    const std::u16string text = guid.GetString();
    CStatement statement;
    HRESULT hr = ExecuteStatementArg1(sql_db_, texts->idByGuid, 1, text.c_str(), statement);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::SelectByGuid() - ExecuteStatementArg1() failed. table:[%d] "
                                u"[0x%08x]",
                table, hr);
        return hr;
    }
    if (statement.IsDone())
    {
        KVTRACE(Level::Fact, u"UploadDataEditor::SelectByGuid() - No record was found.");
        return kNothingFound;
    }
    id = statement.GetInt64(0);
    return kSuccess;
}

HRESULT UploadDataEditor::DeleteByIds(DWORD table, const RX::DataTypes::IdList& ids)
{
    KVTRACE(Level::EnterLeave, u"[Enter] UploadDataEditor::DeleteByIds()... table:[%d]", table);
    if (ids.empty())
        return kSuccess;
    const TableTexts* texts = CheckedTexts(u"DeleteByIds", table);
    if (!texts)
        return kFailed;
    CStatement statement;
    HRESULT hr = sql_db_.Prepare(texts->deleteById, statement);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::DeleteByIds() - sql_db_.Prepare(%s) failed. [0x%08x]",
                texts->deleteById, hr);
        return hr;
    }
    for (int64_t id : ids)
    {
        KVTRACE(Level::Fact, u"UploadDataEditor::DeleteByIds() - [%s][%I64d]", texts->deleteById, id);
        hr = statement.Bind(1, id);
        if (SUCCEEDED(hr))
            hr = statement.Execute();
        if (SUCCEEDED(hr))
            hr = statement.Reset();
        if (SUCCEEDED(hr))
            hr = statement.ClearBindings();
        if (FAILED(hr))
        {
            KVTRACE(Level::Failure, u"*** UploadDataEditor::DeleteByIds() - [%s][%I64d] failed. [0x%08x]",
                    texts->deleteById, id, hr);
            break;
        }
    }
    KVTRACE(Level::EnterLeave, u"[Leave] UploadDataEditor::DeleteByIds()... table:[%d]", table);
    return hr;
}

HRESULT UploadDataEditor::DeleteByHttpGuid(DWORD table, const CGuid& guid)
{
    const TableTexts* texts = CheckedTexts(u"DeleteByHttpGuid", table);
    if (!texts)
        return kFailed;
    const std::u16string text = guid.GetString();
    CStatement statement;
    HRESULT hr = ExecuteStatementArg1(sql_db_, texts->deleteByGuid, 1, text.c_str(), statement);
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** UploadDataEditor::DeleteByHttpGuid() - ExecuteStatementArg1() failed. [0x%08x]",
                hr);
    return hr;
}

HRESULT UploadDataEditor::Update(DWORD table, const UploadDataRecord& record)
{
    const TableTexts* texts = CheckedTexts(u"Update", table);
    if (!texts)
        return kFailed;
    CStatement statement;
    HRESULT hr = sql_db_.Prepare(texts->update, statement);
    const std::u16string guid = GuidToString(record.info.http_guid);
    if (SUCCEEDED(hr))
        hr = statement.Bind(1, record.agent_pending ? 1 : 0);
    if (SUCCEEDED(hr))
        hr = statement.Bind(2, guid.c_str());
    if (SUCCEEDED(hr))
        hr = statement.Execute();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Update() - [%s] failed. [0x%08x]", texts->update, hr);
    return hr;
}

HRESULT UploadDataEditor::Count(DWORD table, int64_t& count)
{
    const TableTexts* texts = TextsOf(table);
    if (!texts)
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Count() - invalid _purge_table. [0x%08x]", table);
        return kFailed;
    }
    CStatement statement;
    HRESULT hr = ExecuteStatementArg0(sql_db_, texts->count, statement);
    if (FAILED(hr))
        return hr;
    if (statement.IsDone())
    {
        KVTRACE(Level::Fact, u"UploadDataEditor::Count() - can not get the number of record.");
        return kNoRowCount;
    }
    count = statement.GetInt64(0);
    return hr;
}

HRESULT UploadDataEditor::CreateIndex()
{
    HRESULT hr = kSuccess;
    for (const char16_t* sql : kIndexes)
    {
        CStatement statement;
        hr = ExecuteStatementArg0(sql_db_, sql, statement);
        if (FAILED(hr))
        {
            KVTRACE(Level::Failure, u"*** UploadDataEditor::CreateIndex() - [%s] failed. [0x%08x]", sql, hr);
            return hr;
        }
    }
    return hr;
}

HRESULT UploadDataEditor::GetPageSize(int64_t& size)
{
    CStatement statement;
    HRESULT hr = ExecuteStatementArg0(sql_db_, u"PRAGMA page_size", statement);
    if (FAILED(hr))
        return hr;
    size = statement.GetInt(0);
    // Two blanks after the dash: the line's text as it stands.
    KVTRACE(Level::Fact, u"*** UploadDataEditor::GetPageSize() -  count:[%I64d]", size);
    return hr;
}

HRESULT UploadDataEditor::SetMaxPageCount(int64_t count)
{
    std::u16string sql;
    KvCommon::String::Format(sql, u"PRAGMA max_page_count=%I64d", count);
    CStatement statement;
    HRESULT hr = ExecuteStatementArg0(sql_db_, sql, statement);
    if (FAILED(hr))
        return hr;
    if (statement.IsDone())
    {
        KVTRACE(Level::Fact, u"UploadDataEditor::SetMaxPageCount() - can not set max_page_count.");
        return kPageLimitNotSet;
    }
    // Two blanks after the dash: the line's text as it stands.
    KVTRACE(Level::Fact, u"*** UploadDataEditor::SetMaxPageCount() -  max_page_count:[%I64d]", count);
    return hr;
}

HRESULT UploadDataEditor::Initialize(int64_t maxSize, int64_t purgeUnit)
{
    KVTRACE(Level::EnterLeave, u"[Enter] UploadDataEditor::Initialize()...");
    HRESULT hr = sql_db_.Initialize();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Initialize() - this->sql_db_.Initialize() failed. [0x%08x]", hr);
        return hr;
    }
    hr = PrepareOpenDatabase(maxSize, purgeUnit);
    if (FAILED(hr))
    {
        // A failed Initialize is not followed by Uninitialize: the connection and the
        // library's reference are given back here.
        sql_db_.Uninitialize();
        return hr;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] UploadDataEditor::Initialize()...");
    return kSuccess;
}

HRESULT UploadDataEditor::PrepareOpenDatabase(int64_t maxSize, int64_t purgeUnit)
{
    purge_unit_ = purgeUnit < 0 ? 0 : purgeUnit;
    if (maxSize != 0)
    {
        int64_t pageSize = 0;
        HRESULT pageResult = GetPageSize(pageSize);
        if (FAILED(pageResult))
            KVTRACE(Level::Failure, u"*** UploadDataEditor::Initialize() - this->GetPageSize() failed. [0x%08x]",
                    pageResult);
        else if (pageSize != 0)
        {
            pageResult = SetMaxPageCount(maxSize / pageSize);
            if (FAILED(pageResult))
                KVTRACE(Level::Failure, u"*** UploadDataEditor::Initialize() - this->SetMaxPageCount() failed. [0x%08x]",
                        pageResult);
        }
    }
    for (const TableTexts* texts : {&kWarning, &kInformation})
    {
        HRESULT hr = sql_db_.CreateTable(texts->name, texts->create);
        if (FAILED(hr))
        {
            KVTRACE(Level::Failure, u"*** UploadDataEditor::Initialize() - this->sql_db_.CreateTable(%s) failed. [0x%08x]",
                    texts->name, hr);
            return hr;
        }
    }
    HRESULT hr = CreateIndex();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Initialize() - this->CreateIndex() failed. [0x%08x]", hr);
        return hr;
    }
    hr = Count(RX_UPLOAD_DATA_VALUE_SUB_TYPE_INFORMATION_TABLE, information_count_);
    if (SUCCEEDED(hr))
    {
        KVTRACE(Level::Fact, u"UploadDataEditor::Initialize() - information record num : [%I64d]", information_count_);
        hr = Count(RX_UPLOAD_DATA_VALUE_SUB_TYPE_WARNING_TABLE, warning_count_);
    }
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Initialize() - this->Count() failed. [0x%08x]", hr);
        return hr;
    }
    KVTRACE(Level::Fact, u"UploadDataEditor::Initialize() - warning record num : [%I64d]", warning_count_);
    return kSuccess;
}

HRESULT UploadDataEditor::Uninitialize()
{
    HRESULT hr = sql_db_.Uninitialize();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Uninitialize() - this->sql_db_.Uninitialize() failed. [0x%08x]",
                hr);
        return hr;
    }
    return kSuccess;
}
