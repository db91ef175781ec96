// The identifiers of the known folders the layer resolves.
#pragma once

#include "winnt.h"

#pragma GCC visibility push(default)

// {F1B32785-6FBA-4FCF-9D55-7B8E7F157091}: the user's local application data,
// %USERPROFILE%\AppData\Local.
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
// {A520A1A4-1780-4FF6-BD18-167343C5AF16}: the user's low-integrity application data,
// %USERPROFILE%\AppData\LocalLow.
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppDataLow = {
    0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
// {3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}: the user's roaming application data,
// %USERPROFILE%\AppData\Roaming.
inline constexpr KNOWNFOLDERID FOLDERID_RoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};

#pragma GCC visibility pop
