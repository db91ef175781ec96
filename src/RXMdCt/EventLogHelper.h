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

// Opens the upload queue's database (the path, or "rxclevent.db" of the installation folder
// when it is empty), runs the one command with "sqlite3.dll" from the given folder and closes
// it again: 0x00040200, or the first failure. An empty folder for either file is refused
// (0x80040204), so that nothing is opened or loaded from the current directory.
HRESULT WriteMsgToDB(RX::Interface::IValueData* value, const std::u16string& sqliteDirectory,
                     const std::u16string& databasePath);
} // namespace EventLogHelper
