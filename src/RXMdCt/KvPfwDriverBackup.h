// The drivers' settings kept across their reinstall where a run that ends on the way cannot
// lose them: under HKLM "Software\Korvalenti\Brindlex\2\RXSrv\Firewall\DriverBackup", one
// subkey per driver of this Windows version with its "DebugCtrl" and "TraceFilePath" (the
// "KvCfw" driver also its "MaxBootSessionCount" and "MaxSessionCount"), and the mark
// "RestorePending" beside them: 1 from before the first driver is removed for as long as a
// driver may be gone. A run that finds the mark takes the saved settings of each driver that
// is gone; a driver still installed keeps what its key holds then.
#pragma once

#include "FirewallInstallerShared.h"
#include "KvPfwInstallParam.h"

#include <windows.h>

class CKvPfwDriverBackup
{
public:
    // Whether an earlier run saved settings that may be the only copy: 0x00040200 with the
    // answer, or the HRESULT_FROM_WIN32 form of an error that leaves it unknown. A mark that is
    // not a number is logged and counts as set while saved settings exist.
    static HRESULT IsRestorePending(bool& bPending);
    // Writes the drivers' fields of the settings, then the mark 1: 0x00040200, or the
    // HRESULT_FROM_WIN32 form of the first store that failed (the mark is not set then).
    static HRESULT Save(const KvPfwInstallParam& param);
    // Reads the driver's saved values into the settings' fields (a missing value gives the
    // field's default; nothing saved for the driver gives every default, logged): 0x00040200,
    // or the HRESULT_FROM_WIN32 form of a read that failed otherwise.
    static HRESULT Load(const FirewallInstaller::DriverSettings& driver, KvPfwInstallParam& param);
    // The mark 0, once no driver is gone.
    static HRESULT Complete();
};
