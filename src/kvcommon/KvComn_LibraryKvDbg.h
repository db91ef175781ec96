// The product's debug-trace library "KvDbg64.dll", bound at run time from the installation
// folder, and the configuration block the logger hands to it.
#pragma once

#include "KvComn_Library.h"

#include <windows.h>

#include <string>

namespace KvCommon::Library
{
// The configuration block of KvDbgInitialize: 2148 bytes, little-endian, zero-filled before
// it is filled in; each text is UTF-16 and terminated within its field.
struct KvDbgConfigBlock
{
    BYTE session;  // 1 the services' session, 0 interactive
    BYTE robust;   // 0 or 1
    BYTE debugger; // 0 or 1
    BYTE reserved;
    SYSTEMTIME time; // local time at which the configuration was read
    DWORD logProcess;
    DWORD logUnitType;
    WCHAR moduleName[32];
    WCHAR folder[260];
    WCHAR prefix[256];
    WCHAR file[256];
    WCHAR extension[256];
};
static_assert(sizeof(KvDbgConfigBlock) == 2148);
static_assert(offsetof(KvDbgConfigBlock, time) == 4 && offsetof(KvDbgConfigBlock, logProcess) == 20 &&
              offsetof(KvDbgConfigBlock, moduleName) == 28 && offsetof(KvDbgConfigBlock, folder) == 92 &&
              offsetof(KvDbgConfigBlock, prefix) == 612 && offsetof(KvDbgConfigBlock, file) == 1124 &&
              offsetof(KvDbgConfigBlock, extension) == 1636);

// The entry points. Initialize and Trace return 0 on success; Initialize also gives a
// non-null handle then.
using KvDbgInitializeFn = DWORD(PVOID* handle, const KvDbgConfigBlock* block);
using KvDbgUninitializeFn = DWORD(PVOID handle);
using KvDbgTraceFn = DWORD(PVOID handle, const SYSTEMTIME* time, LPCWSTR line);

class KvDbg : public Wrapper
{
public:
    KvDbg();
    ~KvDbg() override;

    // Loads "KvDbg64.dll" from the folder (a backslash added when missing), without retry,
    // and binds it. A library that loads but does not bind is freed again. An empty folder
    // loads nothing (160): the library is never looked for by its name alone.
    bool Initialize(const std::u16string& folder, DWORD* error = nullptr);
    bool Uninitialize(DWORD* error = nullptr);
    // "KvDbgInitialize", "KvDbgUninitialize", "KvDbgTrace", in this order.
    bool Bind(bool bind, DWORD* error) override;

    KvDbgInitializeFn* m_pfnKvDbgInitialize;
    KvDbgUninitializeFn* m_pfnKvDbgUninitialize;
    KvDbgTraceFn* m_pfnKvDbgTrace;
};
} // namespace KvCommon::Library
