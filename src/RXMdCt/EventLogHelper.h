// One-shot entries of the module controller into the event log: each builds what it needs,
// does its one piece of work and tears everything down again within the call.
#pragma once

#include "EventData.h"
#include "IValueData.h"

#include <windows.h>

namespace EventLogHelper
{
// Loads the event-log configuration, registers the product's event sources, starts the
// writer thread, writes the event synchronously and stops again: the write's result, or the
// first failure of the steps before it.
HRESULT WriteEventLog(RX::DataTypes::EventData* event);

// The number of the newest record of the log that the event's category writes to (0 for an
// empty log), and whether that log holds an event like it (the same source, type, category and
// identifier) numbered above `afterNumber` and written in the second `since` falls in or
// later: 0x00040200 with the answer, or the HRESULT_FROM_WIN32 form of the error of opening or
// reading the log, which leaves it unknown.
HRESULT NewestEventNumber(const RX::DataTypes::EventLogData& event, DWORD& number);
HRESULT FindEvent(const RX::DataTypes::EventLogData& event, DWORD afterNumber, const FILETIME& since, bool& found);

// Opens the upload queue's database (the path, or "rxclevent.db" of the installation folder
// when it is empty), runs the one command with "sqlite3.dll" from the given folder and closes
// it again: 0x00040200, or the first failure. An empty folder for either file is refused
// (0x80040204), so that nothing is opened or loaded from the current directory.
HRESULT WriteMsgToDB(RX::Interface::IValueData* value, const std::u16string& sqliteDirectory,
                     const std::u16string& databasePath);
} // namespace EventLogHelper
