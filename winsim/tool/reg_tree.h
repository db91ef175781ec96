// Whole keys for `winsim reg`: an owned HKEY, a key's values and subkeys, recursive delete.
#pragma once

#include <winreg.h>

#include <functional>
#include <string>
#include <vector>

namespace winsim::tool::reg
{
class OwnedKey
{
public:
    OwnedKey() = default;
    ~OwnedKey() { Reset(); }
    OwnedKey(const OwnedKey&) = delete;
    OwnedKey& operator=(const OwnedKey&) = delete;
    HKEY Get() const { return m_key; }
    PHKEY Out()
    {
        Reset();
        return &m_key;
    }
    void Reset()
    {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

struct ValueData
{
    std::u16string name;
    DWORD type = 0;
    std::string bytes;
};

// The key's values in their order, and its subkeys' names in theirs.
LSTATUS ReadValues(HKEY key, std::vector<ValueData>& values);
LSTATUS ReadSubkeys(HKEY key, std::vector<std::u16string>& names);

// Calls `visit` with each subkey, opened for reading, and its full name, in order; stops at
// the first failure.
LSTATUS ForEachSubkey(HKEY key, const std::u16string& fullName,
                      const std::function<LSTATUS(HKEY child, const std::u16string& childName)>& visit);

// Deletes the key at `path` below `root` with everything below it.
LSTATUS DeleteTree(HKEY root, const std::u16string& path);

// The message reg.exe gives for a failing call.
std::string ErrorText(LSTATUS rc);
} // namespace winsim::tool::reg
