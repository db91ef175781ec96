// The ini-file store: a section of an ini (private-profile) file behind the abstract store.
// The location's folder and file name give the file, the sub-path the section, value names
// are entry names. Opening only records the file and the section; the private-profile
// functions touch the file on each access, so a missing file shows when an entry is read
// (the default comes back) or written (the file is created). Failures throw
// KvCommon::Storage::Exception: 160 for a missing file path, section or entry name, 6 when
// the query buffer cannot be had, the Windows error of a failed write or delete.
//
// KvCommon::Storage::Ini::StoreValue writes one entry per call and never throws.
#pragma once

#include "KvComn_StorageBase.h"

namespace KvCommon::Storage
{
class IniFile : public Base
{
public:
    IniFile();
    ~IniFile() override;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    bool Open(const Key& key, LPCWSTR subPath) override;
    bool Create(const Key& key, LPCWSTR subPath) override;
    bool OpenForWrite(const Key& key, LPCWSTR subPath) override;
    // Optional flush, then the file path and the section are cleared.
    bool Close(const bool& flush) override;
    bool Flush() override;

    // The queries with an error output read the file like the others: the code of a failure
    // (160 for a missing name) goes to the error output and the default comes back.
    std::u16string QueryValue(const std::u16string& name, const std::u16string& defaultText,
                              DWORD* error) override;
    std::u16string QueryValue(const std::u16string& name, const std::u16string& defaultText) override;
    DWORD QueryValue(const std::u16string& name, const DWORD& defaultValue, DWORD* error) override;
    DWORD QueryValue(const std::u16string& name, const DWORD& defaultValue) override;
    using Base::QueryValue;

    using Base::StoreValue;
    bool StoreValue(const std::u16string& name, const std::u16string& text) override;
    // Written as decimal text.
    bool StoreValue(const std::u16string& name, const DWORD& value) override;

    // Deletes the whole section.
    bool DeleteKey() override;
    bool DeleteValue(LPCWSTR name) override;
    bool DeleteValue(const std::u16string& name) override;

    // Sets the file path and the section; throws 160 when either is empty.
    void SetLocation(const std::u16string& filePath, const std::u16string& section);

    const std::u16string& GetFilePath() const { return m_strFilePath; }
    const std::u16string& GetSection() const { return m_strSection; }

private:
    bool OpenAt(const Key& key, LPCWSTR subPath);
    void RequireEntry(const std::u16string& name) const;
    // One WritePrivateProfileStringW call; its failure is thrown with the last Windows error.
    void Write(LPCWSTR section, LPCWSTR name, LPCWSTR text) const;

    std::u16string m_strFilePath;
    std::u16string m_strSection;
};
} // namespace KvCommon::Storage

namespace KvCommon::Storage::Ini
{
// Writes one entry (a number as decimal text). 0 or the storage exception's code (160 for an
// empty file path, section or name; the Windows error of the write), or 0x800300FD for any
// other exception, goes to the error output.
bool StoreValue(const std::u16string& filePath, const std::u16string& section, const std::u16string& name,
                const std::u16string& value, DWORD* error = nullptr);
bool StoreValue(const std::u16string& filePath, const std::u16string& section, const std::u16string& name,
                const DWORD* value, DWORD* error = nullptr);
} // namespace KvCommon::Storage::Ini
