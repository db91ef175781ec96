#include "LibraryVolume.h"

namespace
{
LibraryVolume g_LibraryVolume;
} // namespace

LibraryVolume::LibraryVolume()
{
    Bind(false, nullptr);
}

LibraryVolume::~LibraryVolume()
{
    UnInitializeLibrary();
}

bool LibraryVolume::Bind(bool bind, DWORD* error)
{
    if (!bind)
        return BindExports(false, {{"GetVolumeNameForVolumeMountPointW", m_pfnGetVolumeNameForVolumeMountPoint},
                                   {"GetVolumePathNamesForVolumeNameW", m_pfnGetVolumePathNamesForVolumeName}},
                           error);
    bool result = true;
    DWORD code = ERROR_SUCCESS;
    if (error)
        *error = ERROR_SUCCESS;
    if (!GetProcAddress(&m_pfnGetVolumeNameForVolumeMountPoint, "GetVolumeNameForVolumeMountPointW", &code))
    {
        result = false;
        if (error)
            *error = code;
    }
    if (!GetProcAddress(&m_pfnGetVolumePathNamesForVolumeName, "GetVolumePathNamesForVolumeNameW", &code) &&
        code != ERROR_PROC_NOT_FOUND)
    {
        result = false;
        if (error)
            *error = code;
    }
    SetInitialized(result);
    return result;
}

LibraryVolume& LibraryVolume::Global()
{
    return g_LibraryVolume;
}
