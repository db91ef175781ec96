// The engine's services as its setup library installs them: "KVBMServer" (the engine's
// program), "kvcomm" (beside it), and the drivers "kvactmon" and "kvevtmgr", each with the
// fresh "Parameters" of an install.
#pragma once

#include "behaviour.h"

#include <windows.h>

#include <string>

namespace kvengdrv
{
inline constexpr const char16_t* kEngineServer = u"KVBMServer";
inline constexpr const char16_t* kServices[] = {u"KVBMServer", u"kvcomm", u"kvactmon", u"kvevtmgr"};

const standin::Behaviour& Settings();

// Whether any of the engine's services is installed: an engine whose uninstall was cut off
// half-way is still installed in part.
bool AnyServiceExists();
// Asks each running engine service to stop and waits until it has: true when all are stopped.
bool StopAll();
// Deletes every engine service there is, which removes its registry key with all below it
// once it is stopped and its last handle closed: true when none is left. With `killAfter`
// the process is killed once that many services are marked for deletion, the last one's
// handle still open (0: never).
bool DeleteAll(DWORD killAfter);
// Creates the four services for the engine's program and the drivers folder, with fresh
// "Parameters" (one that exists is configured and given fresh "Parameters" as if created):
// true when all are there.
bool CreateAll(const std::u16string& serverPath, const std::u16string& driversFolder);
// Starts "KVBMServer": 0, or the Windows error.
DWORD StartServer();
} // namespace kvengdrv
