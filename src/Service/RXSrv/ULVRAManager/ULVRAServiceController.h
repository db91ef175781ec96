// The engine-service controller: reinstalls the engine's Windows service through the engine's
// setup library "kvengdrv.dll" in the installation folder, and keeps the engine's registry
// settings across the reinstall in backup keys of the product's own registry. Every operation
// returns a result code and logs its failures.
#pragma once

#include "SetupLib.h"

#include <windows.h>

class CULVRAServiceController
{
public:
    CULVRAServiceController() = default;
    CULVRAServiceController(const CULVRAServiceController&) = delete;
    CULVRAServiceController& operator=(const CULVRAServiceController&) = delete;

    // Loads the setup library (once) from the installation folder: 0x00040200; 0x80040204
    // when no installation folder is registered (nothing is loaded); 0x80040201.
    HRESULT Initialize();
    // Copies each of the engine's five keys, with its subkeys, into its backup key after
    // deleting what the backup key held. A backup marked as owed a restore is kept whole
    // instead: an earlier run ended between its uninstall and its restore, and the engine
    // keys may hold only a fresh install's values.
    // 0x00040200; 0x80040201 when a backup key cannot be deleted; the HRESULT_FROM_WIN32 form
    // of a failed copy, or of a marker that cannot be read or written.
    static HRESULT BackupRegistrySettings();
    // Copies each backup key back over its engine key (values of the same name overwritten,
    // nothing deleted) and then marks the restore complete; the backup keys stay. 0x00040200,
    // or the HRESULT_FROM_WIN32 form of a failed copy or marker.
    static HRESULT RestoreRegistrySettings();
    // Marks the backup as owed a restore, before a step that may take the engine's settings
    // away: 0x00040200, or the HRESULT_FROM_WIN32 form of the store's error.
    static HRESULT MarkRestoreOwed();
    // Stops and uninstalls the engine's service, marking the backup as owed a restore first:
    // 0x00040200, 0x00040202 when the query answers that none is installed, 0x80040201 on
    // failure (a failed query included; nothing is changed then). An uninstall that failed
    // with every backed-up key still there clears the mark again.
    HRESULT UninstallService();
    // Installs the engine's service with its program "KVBMSRV.exe" of the installation folder,
    // marking the backup as owed a restore first: 0x00040200, or 0x80040201.
    HRESULT InstallService();
    // Starts the engine's service as the driver type: 0x00040200, or 0x80040201.
    HRESULT StartService(DWORD eDriverType);

private:
    Ulvra::SetupLib m_setupLib;
};
