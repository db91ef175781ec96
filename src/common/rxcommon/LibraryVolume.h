// The kernel's volume-name entry points, bound at run time. One process-wide instance exists;
// nothing loads a library into it, so its entry points stay unbound unless a caller does.
#pragma once

#include "KvComn_Library.h"

class LibraryVolume : public KvCommon::Library::Wrapper
{
public:
    using GetVolumeNameForVolumeMountPointFn = BOOL(LPCWSTR mountPoint, LPWSTR volumeName, DWORD length);
    using GetVolumePathNamesForVolumeNameFn = BOOL(LPCWSTR volumeName, LPWSTR pathNames, DWORD length,
                                                   LPDWORD returnLength);

    LibraryVolume();
    ~LibraryVolume() override;

    // Binding resolves both names; a missing GetVolumePathNamesForVolumeNameW (127) is
    // tolerated and leaves that entry null. Unbinding nulls both and succeeds.
    bool Bind(bool bind, DWORD* error) override;

    GetVolumeNameForVolumeMountPointFn* m_pfnGetVolumeNameForVolumeMountPoint = nullptr;
    GetVolumePathNamesForVolumeNameFn* m_pfnGetVolumePathNamesForVolumeName = nullptr;

    // The process's instance.
    static LibraryVolume& Global();
};
