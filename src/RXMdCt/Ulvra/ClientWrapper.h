// The engine's client: the client library initialised and connected to the engine's
// service, and the contexts made over it.
#pragma once

#include "ClientContext.h"
#include "ClientLib.h"

#include <windows.h>

#include <string>

class CClientWrapper
{
public:
    CClientWrapper() = default;
    CClientWrapper(const CClientWrapper&) = delete;
    CClientWrapper& operator=(const CClientWrapper&) = delete;

    // Loads the library, initialises the client, connects to the engine and initialises its
    // modules: 0x00040200, or 0x80040201 with every step already done undone.
    HRESULT Initialize(const std::u16string& modulePath);
    // The reverse: 0x80040201 when not initialised or when a step failed (the later steps
    // are still taken). While a context the engine would not close is kept, the library
    // stays loaded and bound: the engine may still call that context, which calls into it.
    HRESULT Uninitialize();
    // A new open context for the callback, or null.
    Ulvra::CClientContext* CreateContext(Ulvra::WrapperReportCallbackFn* pCallback, PVOID pUserData);
    // Closes the context and frees it. A context the engine refuses to close is kept alive
    // for the rest of the process instead, as the engine may still call it.
    HRESULT ReleaseContext(Ulvra::CClientContext* pContext);

    bool IsInitialized() const { return m_cliLib.IsInitialized(); }

    // Deletes a wrapper made with new, unless it keeps a context the engine would not close:
    // then the wrapper, whose library that context reaches, stays for the rest of the process.
    static void Free(CClientWrapper* pWrapper);

private:
    Ulvra::ClientLib m_cliLib;
    bool m_bContextKept = false;
};
