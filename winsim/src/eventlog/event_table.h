// The machine's event log: one row per event, its insertion strings in order. Written by the
// event-log functions of the layer (ReportEventW), read by `winsim events` and by tests.
#pragma once

#include "core/internal_export.h"

#include <winsim/testing.h>

#include <string>
#include <vector>

namespace winsim::eventlog
{
// One row: the event as tests read it too.
using Event = testing::EventRow;

// Every event in the order written; throws machine::DbError when the machine cannot be read.
WINSIM_INTERNAL std::vector<Event> ReadAll();
// Appends the event (its id and time are set here) inside the caller's transaction; throws
// machine::DbError.
void Append(Event& event);
// The bytes one event takes in its log, counted as a log file's record: the fixed header, the
// source name, the user SID, the strings (UTF-16, each with its NUL) and the data, padded to
// 4 bytes, and the closing length.
unsigned long long RecordSize(const Event& event);
// The bytes the log's events take; throws machine::DbError.
unsigned long long LogSize(const std::string& log);
// "Error", "Warning", "Information", "Audit Success", "Audit Failure", "Success", else the number.
WINSIM_INTERNAL std::string TypeName(int type);
} // namespace winsim::eventlog
