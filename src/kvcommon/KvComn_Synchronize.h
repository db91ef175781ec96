// The common library's locking layer: the lock interface with its scoped guard, the critical
// section, the mutex and the event, with the scope codes of their names.
#pragma once

#include "KvComn_SyncBase.h"
#include "KvComn_CreationNames.h"
#include "KvComn_CriticalSection.h"
#include "KvComn_Event.h"
#include "KvComn_Mutex.h"
