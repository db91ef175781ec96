#include "KvPfwInstallParam.h"

void KvPfwPathConfig::Reset()
{
    ModulePath.clear();
    DriverSrcPath.clear();
}

void KvPfwPreSetConfig::Reset()
{
    ServiceSessionLogEnable = false;
    ServiceSessionLogLevel = 0x100;
    InteractiveSessionLogEnable = false;
    InteractiveSessionLogLevel = 0x100;
    ServiceSessionLogFolder.clear();
    InteractiveSessionLogFolder.clear();
    Feature = 0xFFE5;
    FeatureActionCtrl = 4;
    WscRegistOnInstall = 0;
    Ipv6Enable = true;
    uiGssPassModeEnable = 0;
    uiEnableStealthMode = 0;
    MaxBootSessionCount = 2048;
    MaxSessionCount = 2048;
    CfwDebugCtrl = 0;
    LwfDebugCtrl = 0;
    WfpDebugCtrl = 0;
    CfwTraceFilePath.clear();
    LwfTraceFilePath.clear();
    WfpTraceFilePath.clear();
    CfwTraceFilePathType = REG_SZ;
    LwfTraceFilePathType = REG_SZ;
    WfpTraceFilePathType = REG_SZ;
}
