// The registry's keys and values in machine.db. Every key is a row with its parent, its name
// as given and its upper-cased form (names compare without case, as Windows compares them),
// its class, last write time and self-relative security descriptor; every value a row with
// its key, name, type and exact bytes. Values enumerate in creation order (their row id),
// subkeys sorted by their upper-cased names. Key ids are never reused, so that a handle to a
// deleted key cannot reach a newer key of the same name.
//
// These functions run inside the caller's transaction and throw machine::DbError.
#pragma once

#include <winnt.h>
#include <minwinbase.h>

#include <optional>
#include <string>
#include <string_view>

namespace winsim::registry
{
using KeyId = long long;

// The two stored hives; the other roots are keys inside them.
inline constexpr KeyId kLocalMachine = 1;
inline constexpr KeyId kUsers = 2;

struct Value
{
    std::u16string name;
    DWORD type = 0;
    std::string data;
};

struct KeyInfo
{
    std::u16string className;
    DWORD subkeys = 0, maxSubkeyLen = 0, maxClassLen = 0;   // lengths in characters
    DWORD values = 0, maxValueNameLen = 0, maxValueLen = 0; // value data in bytes
    FILETIME written{};
};

struct Subkey
{
    std::u16string name;
    std::u16string className;
    FILETIME written{};
};

bool Exists(KeyId key);
std::optional<KeyId> FindChild(KeyId parent, std::u16string_view name);
KeyId AddChild(KeyId parent, std::u16string_view name, std::u16string_view className, const std::string& sd);
bool HasChildren(KeyId key);
// The key's parent (0 for a hive), or nullopt when the key does not exist.
std::optional<KeyId> ParentOf(KeyId key);
// Removes a key without subkeys, with its values.
void RemoveKey(KeyId key);
// The index-th subkey in the order of their upper-cased names.
std::optional<Subkey> ChildAt(KeyId key, DWORD index);

// The key's descriptor (empty: none), or nullopt when the key does not exist.
std::optional<std::string> Descriptor(KeyId key);
void SetDescriptor(KeyId key, const std::string& sd);

// The value of an existing key; `keyFound` tells a missing value from a missing key.
std::optional<Value> FindValue(KeyId key, std::u16string_view name, bool& keyFound);
// Creates the value, or replaces its type and bytes where it stands.
void PutValue(KeyId key, std::u16string_view name, DWORD type, std::string_view data);
bool RemoveValue(KeyId key, std::u16string_view name);
std::optional<Value> ValueAt(KeyId key, DWORD index);

KeyInfo Info(KeyId key);
// Records a change of the key's values or subkeys now.
void Touch(KeyId key);
} // namespace winsim::registry
