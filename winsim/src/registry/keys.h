// Open keys: HKEY handles in the process's handle table, the predefined roots, and the
// steps every registry function shares (resolve a handle with the rights a call needs,
// walk a path, open with an access check).
#pragma once

#include "core/machine.h"
#include "registry/enum_cursor.h"
#include "registry/store.h"

#include <windef.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winsim::registry
{
// An open key resolved from an HKEY.
struct OpenKey
{
    KeyId id = 0;
    bool predefined = false;              // one of the HKEY_* roots, which cannot be deleted
    std::shared_ptr<EnumCursors> cursors; // the handle's, shared by the threads that use it
};

// The name below HKEY_USERS that HKEY_CURRENT_USER stands for: the current user's key.
std::u16string CurrentUserKeyName();

// True for the HKEY_* roots.
bool IsPredefined(HKEY handle);

// Resolves a handle for a call that needs `rights` (0: only a valid handle). ERROR_SUCCESS,
// ERROR_INVALID_HANDLE or ERROR_ACCESS_DENIED. A predefined root that does not exist yet is
// created here, inside the caller's transaction when it holds one.
DWORD Resolve(HKEY handle, ACCESS_MASK rights, OpenKey& key);

// Runs `body` in one read transaction. The predefined root `handle` may stand for is made
// before, since a read transaction cannot write.
void PrepareRoot(HKEY handle);
template <class F> DWORD Reading(HKEY handle, F&& body)
{
    PrepareRoot(handle);
    machine::ReadTransaction read;
    return body();
}

// Checks `desired` against the key's descriptor and returns the granted rights.
DWORD CheckAccess(const std::string& sd, ACCESS_MASK desired, ACCESS_MASK& granted);

// Inserts a handle to the key with the granted rights.
HKEY NewHandle(KeyId id, ACCESS_MASK granted);
// Closes a handle that NewHandle gave; ERROR_INVALID_HANDLE for any other handle.
DWORD CloseKeyHandle(HKEY handle);
// ERROR_KEY_DELETED when the key of an opened (not predefined) handle no longer exists.
DWORD CheckNotDeleted(const OpenKey& key);
// Resolve, then CheckNotDeleted: the handle of a call that works on the key itself.
DWORD ResolveLive(HKEY handle, ACCESS_MASK rights, OpenKey& key);
// The start of a call that takes a subkey path: the handle's live key and the path's
// names in the view `sam` asks for.
DWORD ResolvePath(HKEY handle, const char16_t* path, REGSAM sam, OpenKey& from,
                  std::vector<std::u16string>& names);

// The names as seen in the requested view: in the 32-bit view, "Software" directly below
// HKEY_LOCAL_MACHINE leads to Software\Wow6432Node, and so does a path below an open handle of
// HKEY_LOCAL_MACHINE\Software; Software\Classes is shared between the views.
void ApplyView(KeyId from, bool view32, std::vector<std::u16string>& names);

// Walks `names` from `from`; the key, or nullopt when a name is missing.
std::optional<KeyId> Walk(KeyId from, const std::vector<std::u16string>& names);

// Tells `hook` of every key RegCreateKeyExW creates, inside the creating transaction, so that
// a part of the machine that watches keys (the event log keeps its logs' source lists) can
// follow. Register at start-up, through a static initialiser.
using KeyCreatedHook = void (*)(KeyId parent, KeyId key, std::u16string_view name);
bool AddKeyCreatedHook(KeyCreatedHook hook);

// Asked before RegDeleteKeyW removes a key, inside the deleting transaction: ERROR_SUCCESS to
// let it go, or the error that keeps it (the service manager keeps the keys of the services it
// holds). Register at start-up, through a static initialiser.
using KeyDeleteGuard = DWORD (*)(KeyId key);
bool AddKeyDeleteGuard(KeyDeleteGuard guard);

// The view flags of a requested access: true for the 32-bit view.
bool Wants32BitView(REGSAM sam);
// The rights without the view flags.
ACCESS_MASK RightsOf(REGSAM sam);
} // namespace winsim::registry
