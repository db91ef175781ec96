// The engine's client library "kvbmcli.dll", bound at run time: its 26 entry points in
// binding order, every one required. The module controller calls nine of them (see
// ClientWrapper.h and ClientContext.h); the others are bound so that a library lacking one is
// refused as a whole.
#pragma once

#include "KvComn_Library.h"

#include <windows.h>

#include <string>

namespace Ulvra
{
// The engine's status: negative values are failures.
using KVBM_STATUS = LONG;

inline constexpr KVBM_STATUS kStatusHandled = 0x20000000;                          // a report was handled
inline constexpr KVBM_STATUS kStatusNoContent = static_cast<KVBM_STATUS>(0xE0000001); // a report without content
inline constexpr KVBM_STATUS kStatusBadArgument = static_cast<KVBM_STATUS>(0xE0000009);

// The flag ids of KVBM_SetFlagConfig.
inline constexpr DWORD kFlagAddExceptionProcess = 0x12210001;
inline constexpr DWORD kFlagRemoveExceptionProcess = 0x12210002;
// The flags of a context opened by the module controller.
inline constexpr DWORD kContextFlags = 0x01000000;

// The engine's calls back into the process.
using ServerConnectCallbackFn = void(DWORD event, PVOID first, PVOID second);
using ReportCallbackFn = KVBM_STATUS(PVOID rawReport, PVOID userData, PVOID report, PVOID feedback);

class ClientLib : public KvCommon::Library::Wrapper
{
public:
    using KVBM_InitFn = KVBM_STATUS();
    using KVBM_UninitFn = KVBM_STATUS();
    using KVBM_ConnectToKVBMServerFn = KVBM_STATUS(ServerConnectCallbackFn* callback);
    using KVBM_InitializeModulesFn = KVBM_STATUS();
    using KVBM_DeInitializeModulesFn = KVBM_STATUS();
    using KVBM_SetPreConfigInFlagFn = KVBM_STATUS(DWORD id, DWORD value);
    using KVBM_SetPreConfigInStringFn = KVBM_STATUS(DWORD id, LPCWSTR value);
    using KVBM_SetPreConfigInMultiStringFn = KVBM_STATUS(DWORD id, LPCWSTR values);
    using KVBM_SetPreConfigInBlobFn = KVBM_STATUS(DWORD id, const void* data, DWORD size);
    using KVBM_InitializeContextFn = KVBM_STATUS(PVOID* context, DWORD flags, ReportCallbackFn* callback,
                                                 PVOID userData);
    using KVBM_DeInitializeContextFn = KVBM_STATUS(PVOID context);
    using KVBM_StartContextFn = KVBM_STATUS(PVOID context);
    using KVBM_StopContextFn = KVBM_STATUS(PVOID context);
    using KVBM_ExecuteCommandFn = KVBM_STATUS(PVOID context, DWORD command, const void* input, DWORD inputSize,
                                              void* output, DWORD* outputSize);
    using KVBM_SetFlagConfigFn = KVBM_STATUS(PVOID context, DWORD id, DWORD value);
    using KVBM_GetFlagConfigFn = KVBM_STATUS(PVOID context, DWORD id, DWORD* value);
    using KVBM_SetStringConfigFn = KVBM_STATUS(PVOID context, DWORD id, LPCWSTR value);
    using KVBM_GetStringConfigFn = KVBM_STATUS(PVOID context, DWORD id, LPWSTR value, DWORD* length);
    using KVBM_SetMultiStringConfigFn = KVBM_STATUS(PVOID context, DWORD id, LPCWSTR values);
    using KVBM_GetMultiStringConfigFn = KVBM_STATUS(PVOID context, DWORD id, LPWSTR values, DWORD* length);
    using KVBM_GetBlobConfigFn = KVBM_STATUS(PVOID context, DWORD id, void* data, DWORD* size);
    using KVBM_SetBlobConfigFn = KVBM_STATUS(PVOID context, DWORD id, const void* data, DWORD size);
    using KVBM_SetCLIConfigFn = KVBM_STATUS(PVOID context, DWORD id, const void* data, DWORD size);
    using KVBM_GetCLIConfigFn = KVBM_STATUS(PVOID context, DWORD id, void* data, DWORD* size);
    using TransferEventReportFn = KVBM_STATUS(PVOID rawReport, PVOID eventReport);
    using TransferEventReportExFn = KVBM_STATUS(PVOID rawReport, PVOID eventReport, DWORD version);

    ClientLib();
    ~ClientLib() override;

    // Loads and binds the library at the path, without retrying; false for an empty path or
    // a library that cannot be loaded or lacks an entry point (each logged).
    bool Initialize(const std::u16string& modulePath);
    // Unbinds and frees the library; false, logged, when it is not initialised.
    bool Uninitialize();
    // Resolves (true) or clears (false) all 26 entry points.
    bool Bind(bool bind, DWORD* error) override;

    KVBM_InitFn* m_pfnKVBM_Init;
    KVBM_UninitFn* m_pfnKVBM_Uninit;
    KVBM_ConnectToKVBMServerFn* m_pfnKVBM_ConnectToKVBMServer;
    KVBM_InitializeModulesFn* m_pfnKVBM_InitializeModules;
    KVBM_DeInitializeModulesFn* m_pfnKVBM_DeInitializeModules;
    KVBM_SetPreConfigInFlagFn* m_pfnKVBM_SetPreConfigInFlag;
    KVBM_SetPreConfigInStringFn* m_pfnKVBM_SetPreConfigInString;
    KVBM_SetPreConfigInMultiStringFn* m_pfnKVBM_SetPreConfigInMultiString;
    KVBM_SetPreConfigInBlobFn* m_pfnKVBM_SetPreConfigInBlob;
    KVBM_InitializeContextFn* m_pfnKVBM_InitializeContext;
    KVBM_DeInitializeContextFn* m_pfnKVBM_DeInitializeContext;
    KVBM_StartContextFn* m_pfnKVBM_StartContext;
    KVBM_StopContextFn* m_pfnKVBM_StopContext;
    KVBM_ExecuteCommandFn* m_pfnKVBM_ExecuteCommand;
    KVBM_SetFlagConfigFn* m_pfnKVBM_SetFlagConfig;
    KVBM_GetFlagConfigFn* m_pfnKVBM_GetFlagConfig;
    KVBM_SetStringConfigFn* m_pfnKVBM_SetStringConfig;
    KVBM_GetStringConfigFn* m_pfnKVBM_GetStringConfig;
    KVBM_SetMultiStringConfigFn* m_pfnKVBM_SetMultiStringConfig;
    KVBM_GetMultiStringConfigFn* m_pfnKVBM_GetMultiStringConfig;
    KVBM_GetBlobConfigFn* m_pfnKVBM_GetBlobConfig;
    KVBM_SetBlobConfigFn* m_pfnKVBM_SetBlobConfig;
    KVBM_SetCLIConfigFn* m_pfnKVBM_SetCLIConfig;
    KVBM_GetCLIConfigFn* m_pfnKVBM_GetCLIConfig;
    TransferEventReportFn* m_pfnTransferEventReport;
    TransferEventReportExFn* m_pfnTransferEventReportEx;
};
} // namespace Ulvra
