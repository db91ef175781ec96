// Values of one registry key as they were when saved, to be put back after a test changed
// them: each value added since is removed, each changed or removed one gets its type and
// bytes back, and what is as it was is not written.
#pragma once

#include <winreg.h>

#include <string>
#include <vector>

namespace rxtest
{
class SavedValues
{
public:
    // Saves the named values of the key (of HKEY_LOCAL_MACHINE or another root), or every
    // value it holds when no name is given.
    SavedValues(HKEY root, std::u16string path, std::vector<std::u16string> names = {});
    void Restore() const;

private:
    struct Value
    {
        std::u16string name;
        DWORD type;
        std::string bytes;
    };
    HKEY m_root;
    std::u16string m_path;
    std::vector<std::u16string> m_names; // empty: every value of the key
    std::vector<Value> m_values;         // the saved values that were there
};
} // namespace rxtest
