// Whether the product is installed, and in which version: HKLM "Software\Korvalenti\Brindlex"
// "InstalledFolder" and "Version" (the major number, ".", the minor number).
#pragma once

#include <windows.h>

namespace RXSuppUtil
{
// The installed version's major and minor numbers (both 0 before they are read); false when
// "Version" is missing or empty, lacks a part, or a part is no decimal number.
bool GetInstalledVersion(DWORD* pulMajor, DWORD* pulMinor);
// Whether the installation folder is registered and, with checkVersion, the installed
// version is not newer than the one this program knows (2.0). Any doubt answers false.
bool IsInstalled(bool checkVersion);
} // namespace RXSuppUtil
