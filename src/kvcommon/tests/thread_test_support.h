// What the thread tests share.
#pragma once

#include "KvComn_Exception.h"

#include <windows.h>

#include <functional>

namespace thread_test
{
// The code of the thread exception the call raises (deleting it), or 0 when it raises none.
inline DWORD RaisedCode(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (KvCommon::Thread::Exception* e)
    {
        DWORD code = e->GetCode();
        delete e;
        return code;
    }
    return 0;
}
} // namespace thread_test
