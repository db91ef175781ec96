// The product's handle on one section of a store: a registry key or an ini-file section
// below a location it keeps its own copy of. A section is opened for one use at a time (1
// read, 2 write, 3 delete, 4 query), its sub-sections listed or the section deleted with its
// whole subtree. Storage exceptions become result codes; every failure is logged.
//
// Calling order: Initialize, then Open/OpenEx ... Close pairs with EnumSection or
// DeteleSection between them, then Uninitialize. The destructor releases whatever is left.
#pragma once

#include <windows.h>

#include "KvComn_StorageBase.h"

#include <memory>
#include <string>
#include <vector>

namespace RX::Storage
{
class Control
{
public:
    Control();
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // A location and an access mode (null for 0): 0 the default view, 1 the 32-bit view, 2 the
    // 64-bit view, 3 the 64-bit view in a WOW64 process (registry locations only).
    HRESULT Initialize(const KvCommon::Storage::Key& location, const DWORD* accessMode = nullptr);
    // Opens the section at `path` below the location (empty: the location itself) for the
    // open type; without default rights only type 2 on a registry location, with full access.
    HRESULT OpenEx(const DWORD* openType, const std::u16string& path, bool defaultRights);
    HRESULT Open(const DWORD* openType, const std::u16string& path);
    // Appends the names of the open section's sub-sections (open type 4).
    HRESULT EnumSection(std::vector<std::u16string>& names);
    // Deletes the open section (open type 3) with all its sub-sections; the control stays
    // open on it. "Detele" is the name as it stands, in its log lines too: keep it.
    HRESULT DeteleSection();
    HRESULT Close(const bool& flush);
    HRESULT Uninitialize();

private:
    DWORD GetOpenType() const { return m_dwOpenType; }
    std::u16string GetPath() const { return m_strPath; }
    void SetAccessMode(DWORD mode) { m_dwAccessMode = mode; }
    void SetOpenType(DWORD type) { m_dwOpenType = type; }
    void SetPath(const std::u16string& path) { m_strPath = path; }

    HRESULT OpenStore(DWORD type, const std::u16string& path, bool defaultRights);
    HRESULT DeleteSubSections();

    std::unique_ptr<KvCommon::Storage::Base> m_pBase;
    std::unique_ptr<KvCommon::Storage::Key> m_pKey;
    // The texts m_pKey points to.
    std::unique_ptr<WCHAR[]> m_pFirstText;
    std::unique_ptr<WCHAR[]> m_pSecondText;
    DWORD m_dwAccessMode;
    DWORD m_dwOpenType;
    std::u16string m_strPath;
};

// One removal of RemoveRegistrySections.
struct RegistrySectionEntry
{
    RegistrySectionEntry() { Reset(); }
    void Reset()
    {
        hKey = nullptr;
        strSecondKey.clear();
        strSection.clear();
        dwView = 0;
        pdwOsType = nullptr;
    }

    HKEY hKey;
    // Deleted after the section when it has become empty.
    std::u16string strSecondKey;
    // Removed with its subtree.
    std::u16string strSection;
    DWORD dwView;
    // Only when the system is of this KvCommon::Platform::CheckOsType class; null: always.
    const DWORD* pdwOsType;
};

// Deletes the key with everything below it. 0x80040215 when it is missing, 0x80040204 for an
// empty path (which would name the root itself).
HRESULT RemoveRegistrySection(HKEY root, const std::u16string& path, DWORD view);
// Works through every entry, going on after a failure; the last failure, or 0x00040200.
HRESULT RemoveRegistrySections(const std::vector<RegistrySectionEntry>& entries);
} // namespace RX::Storage
