// The drivers' settings kept across their reinstall where a run that ends on the way cannot
// lose them: under HKLM "Software\Korvalenti\Brindlex\2\RXSrv\Firewall\DriverBackup", one
// subkey per driver of this Windows version with its "DebugCtrl" and "TraceFilePath" (the
// "KvCfw" driver also its "MaxBootSessionCount" and "MaxSessionCount"), and the mark
// "RestorePending" beside them: 1 from before the first driver is removed until the drivers
// are installed again with these values. A run that finds the mark takes the settings from
// here, not from what the drivers' keys hold by then.
#pragma once

#include "KvPfwInstallParam.h"

#include <windows.h>

class CKvPfwDriverBackup
{
public:
    // Whether an earlier run saved settings that were not installed again: 0x00040200 with
    // the answer, or the HRESULT_FROM_WIN32 form of an error that leaves it unknown.
    static HRESULT IsRestorePending(bool& bPending);
    // Writes the drivers' fields of the settings, then the mark 1: 0x00040200, or the
    // HRESULT_FROM_WIN32 form of the first store that failed (the mark is not set then).
    static HRESULT Save(const KvPfwInstallParam& param);
    // Reads the saved values into the settings' fields (a missing value gives the field's
    // default): 0x00040200, or the HRESULT_FROM_WIN32 form of a read that failed otherwise.
    static HRESULT Load(KvPfwInstallParam& param);
    // The mark 0, once the drivers are installed again with the saved values.
    static HRESULT Complete();
};
