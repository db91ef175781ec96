// UploadDataEditor: the transactions, the purge of a full database and the dispatch of
// commands.
#include "UploadDataEditor.h"

#include "KvComn_DebugLog.h"
#include "RX_ResultCodes.h"

#include <algorithm>

namespace Level = KvCommon::TraceLevel;
using namespace RX::Result;
using namespace RX::DataTypes;

namespace
{
const char16_t* TableName(DWORD table)
{
    return table == RX_UPLOAD_DATA_VALUE_SUB_TYPE_WARNING_TABLE ? u"warning" : u"information";
}
} // namespace

template <class Steps> HRESULT UploadDataEditor::InTransaction(const char16_t* caller, DWORD table, Steps&& steps)
{
    CStatement commit_statement;
    CStatement rollback_statement;
    HRESULT hr = sql_db_.PrepareTransaction(commit_statement, rollback_statement);
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::%s() - sql_db_.PrepareTransaction() failed. table:[%x], [0x%08x]",
                caller, table, hr);
        return hr;
    }
    hr = steps();
    // A step that found nothing to change (a delete of a missing record) is undone as well.
    if (FAILED(hr) || hr == kNothingFound)
    {
        sql_db_.Rollback(rollback_statement);
        return hr;
    }
    hr = commit_statement.Execute();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::%s() - commit_statement.Execute() failed. table:[%x], [0x%08x]",
                caller, table, hr);
        sql_db_.Rollback(rollback_statement);
    }
    return hr;
}

HRESULT UploadDataEditor::ExecuteInsertWithTransaction(DWORD table, const UploadDataRecord& record)
{
    KVTRACE(Level::EnterLeave, u"[Enter] UploadDataEditor::ExecuteInsertWithTransaction()...");
    KvCommon::Synchronize::SingleLock lock(&lock_);
    HRESULT hr = InTransaction(u"ExecuteInsertWithTransaction", table, [&] {
        HRESULT inserted = Insert(table, record);
        if (FAILED(inserted))
            KVTRACE(Level::Failure, u"*** UploadDataEditor::ExecuteInsertWithTransaction() - this->Insert() failed. "
                                    u"table:[%x], [0x%08x]",
                    table, inserted);
        return inserted;
    });
    if (SUCCEEDED(hr))
        KVTRACE(Level::Fact, u"UploadDataEditor::ExecuteInsertWithTransaction() - %s record num:[%I64d]",
                TableName(table), ++CountOf(table));
    KVTRACE(Level::EnterLeave, u"[Leave] UploadDataEditor::ExecuteInsertWithTransaction()...");
    return hr;
}

HRESULT UploadDataEditor::ExecuteUpdateWithTransaction(DWORD table, const UploadDataRecord& record)
{
    KVTRACE(Level::EnterLeave, u"[Enter] UploadDataEditor::ExecuteUpdateWithTransaction()...");
    KvCommon::Synchronize::SingleLock lock(&lock_);
    HRESULT hr = InTransaction(u"ExecuteUpdateWithTransaction", table, [&] {
        HRESULT updated = Update(table, record);
        if (FAILED(updated))
            KVTRACE(Level::Failure, u"*** UploadDataEditor::ExecuteUpdateWithTransaction() - this->Update() failed. "
                                    u"table:[%x], [0x%08x]",
                    table, updated);
        return updated;
    });
    KVTRACE(Level::EnterLeave, u"[Leave] UploadDataEditor::ExecuteUpdateWithTransaction()...");
    return hr;
}

HRESULT UploadDataEditor::ExecuteDeleteWithTransaction(DWORD table, const CGuid& guid)
{
    KVTRACE(Level::EnterLeave, u"[Enter] UploadDataEditor::ExecuteDeleteWithTransaction()...");
    KvCommon::Synchronize::SingleLock lock(&lock_);
    HRESULT hr = InTransaction(u"ExecuteDeleteWithTransaction", table, [&] {
        int64_t id = 0;
        HRESULT found = SelectByGuid(table, guid, id);
        if (FAILED(found))
        {
            KVTRACE(Level::Failure, u"*** UploadDataEditor::ExecuteDeleteWithTransaction() - this->SelectByGuid() "
                                    u"failed. table:[%x], http_guid:[%s], [0x%08x]",
                    table, guid.GetString().c_str(), found);
            return found;
        }
        if (found == kNothingFound)
        {
            KVTRACE(Level::Failure, u"*** UploadDataEditor::ExecuteDeleteWithTransaction() - this->SelectByGuid() "
                                    u"NOT_FOUND. table:[%x], http_guid:[%s], [0x%08x]",
                    table, guid.GetString().c_str(), found);
            return found;
        }
        HRESULT deleted = DeleteByHttpGuid(table, guid);
        if (FAILED(deleted))
            KVTRACE(Level::Failure, u"*** UploadDataEditor::ExecuteDeleteWithTransaction() - this->DeleteByHttpGuid() "
                                    u"failed. table:[%x], [0x%08x]",
                    table, deleted);
        return deleted;
    });
    if (hr == kSuccess)
        KVTRACE(Level::Fact, u"UploadDataEditor::ExecuteDeleteWithTransaction() - %s record num:[%I64d]",
                TableName(table), --CountOf(table));
    KVTRACE(Level::EnterLeave, u"[Leave] UploadDataEditor::ExecuteDeleteWithTransaction()...");
    return hr;
}

HRESULT UploadDataEditor::ExecutePurgeAndInsertWithTransaction(const IdList& informationIds, const IdList& warningIds,
                                                               DWORD table, const UploadDataRecord& record)
{
    KVTRACE(Level::EnterLeave,
            u"[Enter] UploadDataEditor::ExecutePurgeAndInsertWithTransaction()... del_info_num:[%Id], del_warn_num:[%Id]",
            informationIds.size(), warningIds.size());
    HRESULT hr = InTransaction(u"ExecutePurgeAndInsertWithTransaction", table, [&] {
        HRESULT step = DeleteByIds(RX_UPLOAD_DATA_VALUE_SUB_TYPE_INFORMATION_TABLE, informationIds);
        const char16_t* failed = u"DeleteByIds(RX_UPLOAD_DATA_VALUE_SUB_TYPE_INFORMATION_TABLE) failed.";
        if (SUCCEEDED(step))
        {
            step = DeleteByIds(RX_UPLOAD_DATA_VALUE_SUB_TYPE_WARNING_TABLE, warningIds);
            failed = u"DeleteByIds(RX_UPLOAD_DATA_VALUE_SUB_TYPE_WARNING_TABLE) failed.";
        }
        if (SUCCEEDED(step))
        {
            step = Insert(table, record);
            failed = u"this->Insert() failed.";
        }
        if (FAILED(step))
            KVTRACE(Level::Failure, u"*** UploadDataEditor::ExecutePurgeAndInsertWithTransaction() - %s table:[%x], "
                                    u"[0x%08x]",
                    failed, table, step);
        return step;
    });
    if (SUCCEEDED(hr))
    {
        information_count_ -= static_cast<int64_t>(informationIds.size());
        warning_count_ -= static_cast<int64_t>(warningIds.size());
        ++CountOf(table);
        KVTRACE(Level::Fact, u"UploadDataEditor::ExecutePurgeAndInsertWithTransaction() information record num:[%I64d]",
                information_count_);
        KVTRACE(Level::Fact, u"UploadDataEditor::ExecutePurgeAndInsertWithTransaction() warning record num:[%I64d]",
                warning_count_);
    }
    KVTRACE(Level::EnterLeave, u"[Leave] UploadDataEditor::ExecutePurgeAndInsertWithTransaction()...");
    return hr;
}

HRESULT UploadDataEditor::PurgeAndInsertRetry(int64_t purgeUnit, DWORD table, const UploadDataRecord& record)
{
    KVTRACE(Level::EnterLeave, u"[Enter] UploadDataEditor::PurgeAndInsertRetry()...");
    if (purgeUnit <= 0)
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::PurgeAndInsertRetry() - invalid _purge_unit. [%I64d]", purgeUnit);
        return kFailed;
    }
    KvCommon::Synchronize::SingleLock lock(&lock_);
    HRESULT result = kDatabaseFull;
    int64_t information = 0;
    int64_t warning = 0;
    for (;;)
    {
        if (warning_count_ < warning)
            break;
        if (information < information_count_)
        {
            information += purgeUnit;
            warning = 0;
        }
        else
        {
            // Information records never displace warning records.
            if (table == RX_UPLOAD_DATA_VALUE_SUB_TYPE_INFORMATION_TABLE)
                break;
            information = information_count_;
            warning += purgeUnit;
        }
        IdList informationIds;
        IdList warningIds;
        if (information > 0)
        {
            HRESULT hr = GetIDs(RX_UPLOAD_DATA_VALUE_SUB_TYPE_INFORMATION_TABLE, information, informationIds);
            if (FAILED(hr))
            {
                KVTRACE(Level::Failure, u"*** UploadDataEditor::PurgeAndInsertRetry() - GetIDs(info) failed. [0x%08x]",
                        hr);
                return hr;
            }
        }
        if (warning > 0)
        {
            HRESULT hr = GetIDs(RX_UPLOAD_DATA_VALUE_SUB_TYPE_WARNING_TABLE, warning, warningIds);
            if (FAILED(hr))
            {
                KVTRACE(Level::Failure, u"*** UploadDataEditor::PurgeAndInsertRetry() - GetIDs(warn) failed. [0x%08x]",
                        hr);
                return hr;
            }
        }
        result = ExecutePurgeAndInsertWithTransaction(informationIds, warningIds, table, record);
        if (result == kDatabaseFull)
            continue;
        if (FAILED(result))
            KVTRACE(Level::Failure,
                    u"*** UploadDataEditor::PurgeAndInsertRetry() - ExecutePurgeAndInsertWithTransaction() failed. "
                    u"[0x%08x]",
                    result);
        break;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] UploadDataEditor::PurgeAndInsertRetry()...");
    return result;
}

namespace
{
// The query rows: the cast value's table code and payload go to the operation.
template <class Value, class Operation>
HRESULT RunQuery(RX::Interface::IValueData* value, Operation&& operation)
{
    KVTRACE(Level::EnterLeave, u"[Enter] UploadDataEditor::Execute()...");
    auto* command = dynamic_cast<Value*>(value);
    if (!command)
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Execute() - ptr_value_data is invalid.");
        return kEmptyArgument;
    }
    HRESULT hr = operation(command->GetSubType(), command->GetData());
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Execute() - Method() failed. [0x%08x]", hr);
    KVTRACE(Level::EnterLeave, u"[Leave] UploadDataEditor::Execute()...");
    return hr;
}

// The command of exactly this class, or null (traced).
template <class Value> Value* CommandOf(RX::Interface::IValueData* value)
{
    auto* command = dynamic_cast<Value*>(value);
    if (!command)
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Execute() - ptr_value_data is invalid.");
    return command;
}
} // namespace

HRESULT UploadDataEditor::Execute(RX::Interface::IValueData* value)
{
    auto* data = dynamic_cast<ValueData*>(value);
    if (!data)
    {
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Execute() - ptr_value_data is invalid.");
        return kEmptyArgument;
    }
    const DWORD type = data->GetType();
    const DWORD table = data->GetSubType();
    const DWORD selector = data->GetSelector();
    KVTRACE(Level::Fact, u"*** UploadDataEditor::Execute() - this->Execute(). [%x][%x][%x]", type, table, selector);

    auto insert = [&](auto* command) -> HRESULT {
        if (!command)
            return kEmptyArgument;
        HRESULT hr = ExecuteInsertWithTransaction(table, command->GetData());
        if (hr == kDatabaseFull && purge_unit_ > 0)
            hr = PurgeAndInsertRetry(purge_unit_, table, command->GetData());
        return hr;
    };
    auto update = [&](auto* command) -> HRESULT {
        return command ? ExecuteUpdateWithTransaction(table, command->GetData()) : kEmptyArgument;
    };
    auto erase = [&](auto* command) -> HRESULT {
        return command ? ExecuteDeleteWithTransaction(table, command->GetData()) : kEmptyArgument;
    };
    auto byGuid = [this](DWORD t, UploadDataRecord& r) { return SelectByGuid(t, r); };
    auto byId = [this](DWORD t, UploadDataRecord& r) { return SelectById(t, r); };
    auto notSent = [this](DWORD t, IdList& ids) { return GetNotSentIDs(t, ids); };

    HRESULT hr = kUnsupported;
    bool query = false;
    const bool warningTable = table == RX_UPLOAD_DATA_VALUE_SUB_TYPE_WARNING_TABLE;
    const bool informationTable = table == RX_UPLOAD_DATA_VALUE_SUB_TYPE_INFORMATION_TABLE;
    if (type == RX_UPLOAD_DATA_VALUE_TYPE_INSERT && warningTable)
        hr = insert(CommandOf<InsertWarning>(value));
    else if (type == RX_UPLOAD_DATA_VALUE_TYPE_INSERT && informationTable)
        hr = insert(CommandOf<InsertInformation>(value));
    else if (type == RX_UPLOAD_DATA_VALUE_TYPE_UPDATE && warningTable)
        hr = update(CommandOf<UpdateWarning>(value));
    else if (type == RX_UPLOAD_DATA_VALUE_TYPE_UPDATE && informationTable)
        hr = update(CommandOf<UpdateInformation>(value));
    else if (type == RX_UPLOAD_DATA_VALUE_TYPE_DELETE && warningTable)
        hr = erase(CommandOf<DeleteWarning>(value));
    else if (type == RX_UPLOAD_DATA_VALUE_TYPE_DELETE && informationTable)
        hr = erase(CommandOf<DeleteInformation>(value));
    else if (type == RX_UPLOAD_DATA_VALUE_TYPE_QUERY)
    {
        query = true;
        if (warningTable && selector == RX_UPLOAD_DATA_VALUE_SELECTOR_BY_GUID)
            hr = RunQuery<QueryWarningByGuid>(value, byGuid);
        else if (warningTable && selector == RX_UPLOAD_DATA_VALUE_SELECTOR_BY_ID)
            hr = RunQuery<QueryWarningById>(value, byId);
        else if (warningTable && selector == RX_UPLOAD_DATA_VALUE_SELECTOR_NOT_SENT_IDS)
            hr = RunQuery<QueryWarningNotSent>(value, notSent);
        else if (informationTable && selector == RX_UPLOAD_DATA_VALUE_SELECTOR_BY_ID)
            hr = RunQuery<QueryInformationById>(value, byId);
        else if (informationTable && selector == RX_UPLOAD_DATA_VALUE_SELECTOR_NOT_SENT_IDS)
            hr = RunQuery<QueryInformationNotSent>(value, notSent);
        else
            query = false;
    }
    // The failed cast of a change command is reported without the closing line.
    if (FAILED(hr) && (query || hr != kEmptyArgument))
        KVTRACE(Level::Failure, u"*** UploadDataEditor::Execute() - this->Execute() failed. [%x][%x][%x][0x%08x]", type,
                table, selector, hr);
    return hr;
}
