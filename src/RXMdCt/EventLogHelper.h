// One-shot entries of the module controller into the event log: each builds what it needs,
// does its one piece of work and tears everything down again within the call.
#pragma once

#include "EventData.h"

#include <windows.h>

namespace EventLogHelper
{
// Loads the event-log configuration, registers the product's event sources, starts the
// writer thread, writes the event synchronously and stops again: the write's result, or the
// first failure of the steps before it.
HRESULT WriteEventLog(RX::DataTypes::EventData* event);
} // namespace EventLogHelper
