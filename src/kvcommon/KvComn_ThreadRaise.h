// How the thread layer raises its failures: a KvCommon::Thread::Exception created with new,
// thrown as a pointer and deleted by whoever catches it.
#pragma once

#include "KvComn_Exception.h"

#define KVCOMN_THREAD_RAISE(code)                                                                  \
    throw new ::KvCommon::Thread::Exception((code), KVCOMN_SOURCE_FILE, __LINE__)
