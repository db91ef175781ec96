// One row of the upload queue as it travels in a command: the row identifier, the record's
// header, its bytes (a serialised message), whether the agent has sent it, and the path of
// the blocked file it concerns; and the commands that carry rows to the queue.
#pragma once

#include "Guid.h"
#include "ValueData.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct UploadDataInfo
{
    GUID http_guid; // the record's identity in the queue
    DWORD type;
    DWORD option;
    DWORD cdlen;
};

struct UploadDataRecord
{
    UploadDataRecord() : id(0), info{}, agent_pending(false) {}
    // A new record: id 0, the header copied whole.
    UploadDataRecord(const UploadDataInfo& info, const std::string& msg, bool agent_pending,
                     const std::u16string& blocked_file_path)
        : id(0), info(info), msg(msg), agent_pending(agent_pending), blocked_file_path(blocked_file_path)
    {
    }
    UploadDataRecord(const UploadDataRecord&) = default;
    UploadDataRecord& operator=(const UploadDataRecord&) = default;

    int64_t id;
    UploadDataInfo info;
    std::string msg;
    bool agent_pending;
    std::u16string blocked_file_path;
};

// Command types.
inline constexpr DWORD RX_UPLOAD_DATA_VALUE_TYPE_INSERT = 1;
inline constexpr DWORD RX_UPLOAD_DATA_VALUE_TYPE_UPDATE = 2;
inline constexpr DWORD RX_UPLOAD_DATA_VALUE_TYPE_DELETE = 3;
inline constexpr DWORD RX_UPLOAD_DATA_VALUE_TYPE_QUERY = 4;
// Tables.
inline constexpr DWORD RX_UPLOAD_DATA_VALUE_SUB_TYPE_WARNING_TABLE = 1;
inline constexpr DWORD RX_UPLOAD_DATA_VALUE_SUB_TYPE_INFORMATION_TABLE = 2;
// Query selectors.
inline constexpr DWORD RX_UPLOAD_DATA_VALUE_SELECTOR_BY_GUID = 1;
inline constexpr DWORD RX_UPLOAD_DATA_VALUE_SELECTOR_BY_ID = 2;
inline constexpr DWORD RX_UPLOAD_DATA_VALUE_SELECTOR_NOT_SENT_IDS = 3;

namespace RX::DataTypes
{
using IdList = std::vector<int64_t>;

// The commands the upload queue takes, one class each.
using InsertWarning = ValueDataT<UploadDataRecord, 1, 1, 0>;
using UpdateWarning = ValueDataT<UploadDataRecord, 2, 1, 0>;
using DeleteWarning = ValueDataT<CGuid, 3, 1, 0>;
using QueryWarningByGuid = ValueDataT<UploadDataRecord, 4, 1, 1>;
using QueryWarningById = ValueDataT<UploadDataRecord, 4, 1, 2>;
using QueryWarningNotSent = ValueDataT<IdList, 4, 1, 3>;
using InsertInformation = ValueDataT<UploadDataRecord, 1, 2, 0>;
using UpdateInformation = ValueDataT<UploadDataRecord, 2, 2, 0>;
using DeleteInformation = ValueDataT<CGuid, 3, 2, 0>;
using QueryInformationById = ValueDataT<UploadDataRecord, 4, 2, 2>;
using QueryInformationNotSent = ValueDataT<IdList, 4, 2, 3>;
} // namespace RX::DataTypes
