// The firewall installer's settings: where the firewall's files lie, and the configuration
// it installs (log switches, features, IPv6 handling, the drivers' own settings).
#pragma once

#include <windows.h>

#include <string>

struct KvPfwPathConfig
{
    KvPfwPathConfig() { Reset(); }
    void Reset();

    std::u16string ModulePath;    // the installation folder, with a trailing backslash
    std::u16string DriverSrcPath; // the driver programs' and INF files' folder
};

struct KvPfwPreSetConfig
{
    KvPfwPreSetConfig() { Reset(); }
    // The defaults.
    void Reset();

    bool ServiceSessionLogEnable;
    DWORD ServiceSessionLogLevel;
    bool InteractiveSessionLogEnable;
    DWORD InteractiveSessionLogLevel;
    std::u16string ServiceSessionLogFolder;
    std::u16string InteractiveSessionLogFolder;
    DWORD Feature;
    DWORD FeatureActionCtrl;
    DWORD WscRegistOnInstall;
    bool Ipv6Enable;
    DWORD uiGssPassModeEnable;
    DWORD uiEnableStealthMode;
    // The drivers' "Parameters" values, saved across a reinstall.
    DWORD MaxBootSessionCount;
    DWORD MaxSessionCount;
    DWORD CfwDebugCtrl;
    DWORD LwfDebugCtrl;
    DWORD WfpDebugCtrl;
    std::u16string CfwTraceFilePath;
    std::u16string LwfTraceFilePath;
    std::u16string WfpTraceFilePath;
    // The registry types the trace paths were read as (REG_SZ or REG_EXPAND_SZ), kept for
    // writing them back.
    DWORD CfwTraceFilePathType;
    DWORD LwfTraceFilePathType;
    DWORD WfpTraceFilePathType;
};

// The paths followed by the pre-set configuration, both at their defaults.
struct KvPfwInstallParam : KvPfwPathConfig, KvPfwPreSetConfig
{
};
