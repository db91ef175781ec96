// The registry's keys and values in machine.db. Every key is a row with its parent, its name
// as given and its upper-cased form (names compare without case, as Windows compares them),
// its class, last write time and self-relative security descriptor; every value a row with
// its key, name, type and exact bytes. Values enumerate in creation order (their row id),
// subkeys sorted by their upper-cased names. Key ids are never reused, so that a handle to a
// deleted key cannot reach a newer key of the same name.
//
// Names and classes are stored one UTF-16 unit at a time (text::ToUnitUtf8), so that any
// name comes back exactly, the upper-cased names sort as their units do and their length()
// counts units. reg_count keeps each key's number of subkeys and values (triggers), and
// indexes on the lengths answer the longest name, class and data without reading every row.
//
// These functions run inside the caller's transaction and throw machine::DbError.
#pragma once

#include <winnt.h>
#include <minwinbase.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    long long id = 0; // its place in the creation order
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
    std::string sortKey; // its place in the order of subkeys
};

bool Exists(KeyId key);
std::optional<KeyId> FindChild(KeyId parent, std::u16string_view name);
// The key at the end of `names` below `from`, with its descriptor (empty: none); nullopt when
// a key on the way or `from` itself does not exist. One statement covers many levels.
struct FoundKey
{
    KeyId id = 0;
    std::string sd;
};
std::optional<FoundKey> FindPath(KeyId from, const std::vector<std::u16string>& names);
KeyId AddChild(KeyId parent, std::u16string_view name, std::u16string_view className, const std::string& sd);
bool HasChildren(KeyId key);
// The key's parent (0 for a hive), or nullopt when the key does not exist.
std::optional<KeyId> ParentOf(KeyId key);
// How many levels the key lies below its hive (0 for a hive).
size_t Depth(KeyId key);
// Removes a key without subkeys, with its values.
void RemoveKey(KeyId key);

// Enumeration steps: the key's write stamp (see Touch; nullopt when the key does not exist)
// and its entries from an index on, read together in one statement.
template <class Entry> struct Steps
{
    std::optional<long long> stamp;
    std::vector<Entry> entries;
    bool last = false; // the entries end with the key's last one
};

// Subkeys in the order of their upper-cased names from `index` on: at most `count`, and no
// more than a few tens of kilobytes. With `after`, the sort key of the subkey just before
// `index`, one seek finds them, whatever the index.
Steps<Subkey> SubkeySteps(KeyId key, DWORD index, const std::string* after, size_t count);
std::optional<Subkey> ChildAt(KeyId key, DWORD index);

// The key's descriptor (empty: none), or nullopt when the key does not exist.
std::optional<std::string> Descriptor(KeyId key);
void SetDescriptor(KeyId key, const std::string& sd);

// The value of an existing key; `keyFound` tells a missing value from a missing key.
std::optional<Value> FindValue(KeyId key, std::u16string_view name, bool& keyFound);
// Creates the value, or replaces its type and bytes where it stands.
void PutValue(KeyId key, std::u16string_view name, DWORD type, std::string_view data);
bool RemoveValue(KeyId key, std::u16string_view name);
// Values in creation order from `index` on, as SubkeySteps; `afterId` is the id of the value
// just before `index`.
Steps<Value> ValueSteps(KeyId key, DWORD index, const long long* afterId, size_t count);

// An entry's place in its order, which a step can seek after.
inline const std::string& PositionOf(const Subkey& subkey)
{
    return subkey.sortKey;
}
inline long long PositionOf(const Value& value)
{
    return value.id;
}

KeyInfo Info(KeyId key);
// Records a change of the key's values or subkeys now. The key's write time only moves
// forward, so that it also tells whether the key changed since it was last read.
void Touch(KeyId key);
} // namespace winsim::registry
