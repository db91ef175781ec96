// How a stand-in learns what a test wants of it, and how it tells what it did: its settings
// under HKLM\Software\WinSim\Standins\<file name>, and the machine's journal under its file
// name.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace standin
{
class Behaviour
{
public:
    explicit Behaviour(std::string fileName) : m_fileName(std::move(fileName)) {}

    // A DWORD setting; the fallback when it is missing or of another type.
    DWORD Dword(const char16_t* name, DWORD fallback = 0) const;
    bool Flag(const char16_t* name) const { return Dword(name) != 0; }
    // Whether the REG_MULTI_SZ setting lists the entry (ASCII letters compared without case);
    // a missing setting lists nothing.
    bool Lists(const char16_t* name, std::u16string_view entry) const;

    // One journal entry under the file name.
    void Journal(const std::string& text) const;

    const std::string& FileName() const { return m_fileName; }

private:
    std::string m_fileName;
};
} // namespace standin
