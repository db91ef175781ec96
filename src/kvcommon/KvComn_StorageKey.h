// A storage location: a registry root with a sub-path, or an ini file's folder and file
// name. The Key points to the caller's texts and copies nothing; they must outlive it.
#pragma once

#include <windows.h>

namespace KvCommon::Storage
{
class Key
{
public:
    static constexpr DWORD kRegistry = 0;
    static constexpr DWORD kIniFile = 1;
    // Also a registry location for the readers of a Key.
    static constexpr DWORD kRegistryAlternate = 4;

    // A registry location: the root key and the sub-path below it (may be null).
    Key(HKEY root, LPCWSTR subPath);
    // An ini-file location: the folder and the file name.
    Key(LPCWSTR folder, LPCWSTR fileName);
    virtual ~Key();

    DWORD GetAccessType() const;
    // The two location words: root and sub-path, or folder and file name.
    void GetLocation(ULONG_PTR& first, ULONG_PTR& second) const;

    // The location words by their meaning.
    HKEY GetRoot() const;
    LPCWSTR GetSubPath() const; // may be null
    LPCWSTR GetFolder() const;
    LPCWSTR GetFileName() const;

private:
    DWORD m_dwAccessType;
    ULONG_PTR m_first;
    ULONG_PTR m_second;
};
} // namespace KvCommon::Storage
