// Whole keys for `winsim reg`: a key's values and subkeys, recursive delete.
#pragma once

#include <winreg.h>

#include "winsim/unique_handle.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace winsim::tool::reg
{
using OwnedKey = winsim::UniqueKey;

struct ValueData
{
    std::u16string name;
    DWORD type = 0;
    std::string bytes;
};

// The key's values in their order, and its subkeys' names in theirs, however long.
LSTATUS ReadValues(HKEY key, std::vector<ValueData>& values);
LSTATUS ReadSubkeys(HKEY key, std::vector<std::u16string>& names);

// Calls `visit` with `key` and then with every key below it, opened for reading, and its full
// name: depth first, each key before its subkeys, subkeys in their order. Stops at the first
// failure; but when `leftOut` is given, a subkey the caller may not open for reading (or that
// no call can open: a name longer than a key's may be, which an earlier machine let in) is
// told to it and the walk goes on without that key and what is below it. The walk keeps its place in a
// list, not on the call stack, so any depth is fine.
using LeftOut = std::function<void(const std::u16string& fullName, LSTATUS rc)>;
LSTATUS WalkTree(HKEY key, const std::u16string& fullName,
                 const std::function<LSTATUS(HKEY key, const std::u16string& fullName)>& visit,
                 const LeftOut& leftOut = {});

// Deletes the key at `path` below `root` with everything below it.
LSTATUS DeleteTree(HKEY root, const std::u16string& path);

// The message reg.exe gives for a failing call: its own words for a missing key or value and a
// bad key name, the system's text for the rest.
std::string ErrorText(LSTATUS rc);
} // namespace winsim::tool::reg
