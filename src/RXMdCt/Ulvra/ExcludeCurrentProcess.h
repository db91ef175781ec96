// The scoped exclusion of the current process from the engine's matching: the constructor
// puts the process on the engine's exception list through the client library at the path,
// the destructor takes it off again. Construction never fails: IsExcluded says whether the
// process was put on the list, and the destructor tears down whatever was set up.
#pragma once

#include "ClientWrapper.h"

#include <windows.h>

#include <string>

namespace Ulvra
{
class CExcludeCurrentProcess
{
public:
    explicit CExcludeCurrentProcess(const std::u16string& modulePath);
    ~CExcludeCurrentProcess();
    CExcludeCurrentProcess(const CExcludeCurrentProcess&) = delete;
    CExcludeCurrentProcess& operator=(const CExcludeCurrentProcess&) = delete;

    bool IsExcluded() const { return m_bExcluded != FALSE; }

private:
    // Releases the context and the wrapper held, after an exception on the way.
    void Discard();

    CClientWrapper* m_pWrapper;
    CClientContext* m_pContext;
    DWORD m_dwCurrentPID;
    BOOL m_bExcluded;
};
} // namespace Ulvra
