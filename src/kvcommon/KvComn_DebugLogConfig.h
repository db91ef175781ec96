// The debug log's configuration: the values of the session subkey of its location, read into
// the configuration block of the trace library.
#pragma once

#include "KvComn_LibraryKvDbg.h"
#include "KvComn_StorageKey.h"

#include <windows.h>

#include <string>

namespace KvCommon::DebugLogConfig
{
struct Switches
{
    bool enabled = false;
    DWORD levelMask = 0;
};

// Fills the zeroed block (time, session, module name, the values of the "ServiceSession" or
// "InteractiveSession" subkey, each missing or unusable value at its default) and the
// switches. In an interactive session a folder beginning "%LocalAppDataLow%" is expanded
// and created. False only for a location of no known kind; nothing throws.
bool Read(const std::u16string& moduleName, const Storage::Key& location, Library::KvDbgConfigBlock& block,
          Switches& switches);

// The folder with a leading "%LocalAppDataLow%" (any case) replaced by the user's LocalLow
// folder; unchanged when it does not begin so or the folder cannot be found.
std::u16string ExpandLocalAppDataLow(const std::u16string& folder);
} // namespace KvCommon::DebugLogConfig
