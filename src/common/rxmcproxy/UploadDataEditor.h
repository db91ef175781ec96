// The upload queue: records waiting to be sent to the management console, in the tables
// "warning" and "information" of the local database. One operation per SQL statement, the
// transactions that change the tables under the editor's lock, the purge of the oldest rows
// when the database is full, and Execute, which runs one typed command.
#pragma once

#include "DbDataEditor.h"
#include "IValueData.h"
#include "KvComn_CriticalSection.h"
#include "UploadDataRecord.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char16_t* RX_MC_TABLE_NAME_WARNING = u"warning";
inline constexpr const char16_t* RX_MC_TABLE_NAME_INFORMATION = u"information";

class UploadDataEditor
{
public:
    UploadDataEditor(const std::u16string& sqliteDirectory, const std::u16string& databasePath);
    // Does not uninitialise the database: call Uninitialize first.
    ~UploadDataEditor() = default;
    UploadDataEditor(const UploadDataEditor&) = delete;
    UploadDataEditor& operator=(const UploadDataEditor&) = delete;

    // Opens the database, caps it at `maxSize` bytes (0: no cap), creates the tables and
    // indexes and counts the rows. `purgeUnit` rows more are deleted per purge step (a
    // negative value counts as 0, which switches purging off). A failure after the open
    // closes the database again, so that only a successful Initialize needs Uninitialize.
    HRESULT Initialize(int64_t maxSize, int64_t purgeUnit);
    HRESULT Uninitialize();
    // Runs one command; a query writes its result into the command's payload.
    HRESULT Execute(RX::Interface::IValueData* value);

    // The statement operations; `table` is 1 ("warning") or 2 ("information").
    HRESULT Insert(DWORD table, const UploadDataRecord& record);
    HRESULT GetIDs(DWORD table, int64_t limit, RX::DataTypes::IdList& ids);
    HRESULT GetNotSentIDs(DWORD table, RX::DataTypes::IdList& ids);
    HRESULT SelectById(DWORD table, UploadDataRecord& record);
    HRESULT SelectByGuid(DWORD table, const CGuid& guid, int64_t& id);
    HRESULT SelectByGuid(DWORD table, UploadDataRecord& record);
    HRESULT DeleteByIds(DWORD table, const RX::DataTypes::IdList& ids);
    HRESULT DeleteByHttpGuid(DWORD table, const CGuid& guid);
    HRESULT Update(DWORD table, const UploadDataRecord& record);
    HRESULT Count(DWORD table, int64_t& count);
    HRESULT CreateIndex();
    HRESULT GetPageSize(int64_t& size);
    HRESULT SetMaxPageCount(int64_t count);

    HRESULT ExecuteInsertWithTransaction(DWORD table, const UploadDataRecord& record);
    HRESULT ExecuteUpdateWithTransaction(DWORD table, const UploadDataRecord& record);
    HRESULT ExecuteDeleteWithTransaction(DWORD table, const CGuid& guid);
    // The caller holds the editor's lock.
    HRESULT ExecutePurgeAndInsertWithTransaction(const RX::DataTypes::IdList& informationIds,
                                                 const RX::DataTypes::IdList& warningIds, DWORD table,
                                                 const UploadDataRecord& record);
    HRESULT PurgeAndInsertRetry(int64_t purgeUnit, DWORD table, const UploadDataRecord& record);

    // Called on each remaining row of a statement whose first step was taken.
    class ConvertStatementPred
    {
    public:
        virtual ~ConvertStatementPred() = default;
        virtual void operator()(CStatement& statement) = 0;
    };
    HRESULT Transfer(CStatement& statement, ConvertStatementPred& pred);

    int64_t WarningCount() const { return warning_count_; }
    int64_t InformationCount() const { return information_count_; }

private:
    // Runs `steps` between a begin and a commit, rolling back on the first failure; the
    // steps' failure, the commit's, or that of the begin.
    template <class Steps> HRESULT InTransaction(const char16_t* caller, DWORD table, Steps&& steps);
    HRESULT ListIds(const char16_t* caller, DWORD table, const std::u16string& sql, const int64_t* limit,
                    RX::DataTypes::IdList& ids);
    HRESULT SelectRecord(const char16_t* caller, DWORD table, const std::u16string& sql, int64_t id,
                         const WCHAR* guid, UploadDataRecord& record);
    int64_t& CountOf(DWORD table);
    // Initialize's steps on the open database: the page limit, the tables and indexes, the
    // row counts.
    HRESULT PrepareOpenDatabase(int64_t maxSize, int64_t purgeUnit);

    CSqlDataBase sql_db_;
    int64_t purge_unit_ = 0;
    KvCommon::Synchronize::CriticalSection lock_;
    int64_t information_count_ = 0;
    int64_t warning_count_ = 0;
};

// Fills the record from the statement's current row: false when its GUID or path is NULL or
// its GUID text does not parse (the record's GUID is then left as it was).
bool ConvertToUploadDataRecord(CStatement& statement, UploadDataRecord& record);
