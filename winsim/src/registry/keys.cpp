#include "registry/keys.h"

#include "core/handles.h"
#include "core/machine.h"
#include "core/text.h"
#include "registry/descriptor.h"
#include "registry/names.h"
#include "security/access.h"
#include "security/token.h"

#include <winerror.h>
#include <winreg.h>

#include <array>

namespace winsim::registry
{
namespace
{
class KeyObject : public KernelObject
{
public:
    explicit KeyObject(KeyId id) : m_id(id) {}
    const char* TypeName() const override { return "Key"; }
    KeyId Id() const { return m_id; }
    EnumCursors cursors;

private:
    KeyId m_id;
};

// The enumeration positions of the predefined roots, one per root for the whole process. Never
// destroyed: a process's static destructors may still walk a root after this would have gone.
std::shared_ptr<EnumCursors> PredefinedCursors(HKEY handle)
{
    using RootCursors = std::array<std::shared_ptr<EnumCursors>, 6>;
    static const RootCursors& cursors = *[]
    {
        auto* all = new RootCursors;
        for (auto& c : *all)
            c = std::make_shared<EnumCursors>();
        return all;
    }();
    auto slot = reinterpret_cast<ULONG_PTR>(handle) - reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT);
    return cursors[slot % std::size(cursors)];
}

// The key at `names` below `from`, created with the default descriptor where missing.
KeyId Ensure(KeyId from, std::initializer_list<std::u16string_view> names)
{
    std::vector<std::u16string> path(names.begin(), names.end());
    if (auto found = Walk(from, path))
        return *found;
    machine::Transaction transaction;
    KeyId key = from;
    for (auto name : names)
    {
        if (auto child = FindChild(key, name))
        {
            key = *child;
            continue;
        }
        std::string sd;
        DWORD error;
        DescriptorForNewKey(Descriptor(key).value_or(std::string()), nullptr, sd, error);
        key = AddChild(key, name, u"", sd);
    }
    transaction.Commit();
    return key;
}

bool PredefinedKey(HKEY handle, KeyId& id)
{
    if (handle == HKEY_LOCAL_MACHINE)
        id = kLocalMachine;
    else if (handle == HKEY_USERS)
        id = kUsers;
    else if (handle == HKEY_CURRENT_USER)
        id = Ensure(kUsers, {CurrentUserKeyName()});
    else if (handle == HKEY_CLASSES_ROOT)
        id = Ensure(kLocalMachine, {u"Software", u"Classes"});
    else if (handle == HKEY_CURRENT_CONFIG)
        id = Ensure(kLocalMachine, {u"SYSTEM", u"CurrentControlSet", u"Hardware Profiles", u"Current"});
    else
        return false;
    return true;
}
} // namespace

bool IsPredefined(HKEY handle)
{
    return handle == HKEY_LOCAL_MACHINE || handle == HKEY_USERS || handle == HKEY_CURRENT_USER ||
           handle == HKEY_CLASSES_ROOT || handle == HKEY_CURRENT_CONFIG;
}

void PrepareRoot(HKEY handle)
{
    KeyId ignored;
    PredefinedKey(handle, ignored);
}

std::u16string CurrentUserKeyName()
{
    return security::CurrentUserSidString();
}

DWORD CheckAccess(const std::string& sd, ACCESS_MASK desired, ACCESS_MASK& granted)
{
    DWORD rc = access::Check(sd, desired, KeyGenericMapping(), granted);
    if (rc == ERROR_SUCCESS && (granted & MAXIMUM_ALLOWED))
        granted = (granted & ~MAXIMUM_ALLOWED) | KEY_ALL_ACCESS;
    return rc;
}

DWORD Resolve(HKEY handle, ACCESS_MASK rights, OpenKey& key)
{
    KeyId id;
    if (PredefinedKey(handle, id))
    {
        key = OpenKey{id, true, PredefinedCursors(handle)};
        if (!rights)
            return ERROR_SUCCESS;
        auto sd = Descriptor(id);
        ACCESS_MASK granted = 0;
        return CheckAccess(sd.value_or(std::string()), rights, granted);
    }
    ACCESS_MASK granted = 0;
    auto object = handles::LookupAs<KeyObject>(handle, &granted);
    if (!object)
        return ERROR_INVALID_HANDLE;
    if ((granted & rights) != rights)
        return ERROR_ACCESS_DENIED;
    key = OpenKey{object->Id(), false, std::shared_ptr<EnumCursors>(object, &object->cursors)};
    return ERROR_SUCCESS;
}

HKEY NewHandle(KeyId id, ACCESS_MASK granted)
{
    return reinterpret_cast<HKEY>(handles::Insert(std::make_shared<KeyObject>(id), granted));
}

DWORD CloseKeyHandle(HKEY handle)
{
    if (!handles::LookupAs<KeyObject>(handle))
        return ERROR_INVALID_HANDLE;
    handles::Remove(handle);
    return ERROR_SUCCESS;
}

DWORD CheckNotDeleted(const OpenKey& key)
{
    return key.predefined || Exists(key.id) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

DWORD ResolveLive(HKEY handle, ACCESS_MASK rights, OpenKey& key)
{
    if (DWORD rc = Resolve(handle, rights, key))
        return rc;
    return CheckNotDeleted(key);
}

DWORD ResolvePath(HKEY handle, const char16_t* path, REGSAM sam, OpenKey& from,
                  std::vector<std::u16string>& names)
{
    if (DWORD rc = SplitPath(path, names))
        return rc;
    if (DWORD rc = ResolveLive(handle, 0, from))
        return rc;
    ApplyView(from.id, Wants32BitView(sam), names);
    return ERROR_SUCCESS;
}

void ApplyView(KeyId from, bool view32, std::vector<std::u16string>& names)
{
    if (!view32 || names.empty())
        return;
    // Below HKLM the view begins after "Software"; below an open HKLM\Software, at once.
    size_t at = 0;
    if (from == kLocalMachine && text::EqualNoCase(names[0], u"Software"))
        at = 1;
    else if (from == kLocalMachine || FindChild(kLocalMachine, u"Software") != from)
        return;
    // Classes is one key that both views share.
    if (names.size() > at && (text::EqualNoCase(names[at], u"Wow6432Node") || text::EqualNoCase(names[at], u"Classes")))
        return;
    names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), u"Wow6432Node");
}

std::optional<KeyId> Walk(KeyId from, const std::vector<std::u16string>& names)
{
    if (names.empty())
        return from;
    auto found = FindPath(from, names);
    if (!found)
        return std::nullopt;
    return found->id;
}

bool Wants32BitView(REGSAM sam)
{
    return (sam & KEY_WOW64_RES) == KEY_WOW64_32KEY;
}

ACCESS_MASK RightsOf(REGSAM sam)
{
    return sam & ~KEY_WOW64_RES;
}
} // namespace winsim::registry
