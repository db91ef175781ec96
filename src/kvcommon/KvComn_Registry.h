// The registry store: one open key below a root, in the view fixed at construction (0 the
// process's default, 1 the 32-bit view, 2 the 64-bit view). Every failure throws
// KvCommon::Storage::Exception with the Windows code of the failing call, 6 when the store is
// not open (or a working buffer cannot be had), 13 for data of another type or size than
// asked for, 160 for a null root.
#pragma once

#include "KvComn_StorageBase.h"

namespace KvCommon::Storage
{
class Registry : public Base
{
public:
    Registry();
    explicit Registry(DWORD view);
    ~Registry() override;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Opens at the Key's sub-path followed by `subPath` (a backslash between them).
    bool Open(const Key& key, LPCWSTR subPath) override;
    bool Create(const Key& key, LPCWSTR subPath) override;
    bool OpenForWrite(const Key& key, LPCWSTR subPath) override;
    bool OpenForEnum(const Key& key, LPCWSTR subPath) override;
    bool Close(const bool& flush) override;
    bool Flush() override;

    using Base::QueryValue;
    bool QueryValue(const std::u16string& name, ByteArray& data, DWORD* error) override;
    bool QueryValue(const std::u16string& name, ByteArray& data) override;
    std::u16string QueryValue(const std::u16string& name, const std::u16string& defaultText,
                              DWORD* error) override;
    std::u16string QueryValue(const std::u16string& name, const std::u16string& defaultText) override;
    DWORD QueryValue(const std::u16string& name, const DWORD& defaultValue, DWORD* error) override;
    DWORD QueryValue(const std::u16string& name, const DWORD& defaultValue) override;
    // A REG_SZ or REG_EXPAND_SZ value's text, with the type it is stored as.
    std::u16string QueryText(const std::u16string& name, DWORD& type);
    // A REG_MULTI_SZ value's strings; the default is not used as a result.
    std::vector<std::u16string> QueryValue(const std::u16string& name,
                                           const std::vector<std::u16string>& defaults);

    using Base::StoreValue;
    bool StoreValue(const std::u16string& name, const ByteArray& data) override;
    bool StoreValue(const std::u16string& name, const std::u16string& text) override;
    bool StoreValue(const std::u16string& name, const ULONGLONG& value) override;
    bool StoreValue(const std::u16string& name, const DWORD& value) override;
    // A string value of the given type, stored with its terminating NUL.
    bool StoreValue(const std::u16string& name, const std::u16string& text, DWORD type);

    bool DeleteKey() override;
    bool DeleteValue(LPCWSTR name) override;
    bool DeleteValue(const std::u16string& name) override;
    // Deletes one direct subkey of the open key.
    bool DeleteSubKey(const std::u16string& name);

    bool EnumKeys(std::vector<std::u16string>& names) override;
    bool EnumValues(std::vector<std::u16string>& names) override;

    // The raw opens: a root and the full path below it, in a view.
    bool Open(HKEY root, const std::u16string& path, DWORD view);
    bool OpenForWrite(HKEY root, const std::u16string& path, DWORD view);
    bool OpenForEnum(HKEY root, const std::u16string& path, DWORD view);
    // Creates or opens with KEY_QUERY_VALUE, KEY_SET_VALUE and KEY_CREATE_SUB_KEY, and the
    // security attributes of the object type (18: none, the default security).
    bool Create(HKEY root, const std::u16string& path, DWORD view, DWORD options, DWORD* disposition,
                DWORD securityType);
    // Creates or opens with KEY_ALL_ACCESS and the default security.
    bool CreateWithAllAccess(HKEY root, const std::u16string& path, DWORD view);
    bool CreateWithAllAccess(const Key& key, LPCWSTR subPath);
    bool CreateWithAllAccess(HKEY root, LPCWSTR path, DWORD view);

    HKEY GetRoot() const { return m_hRoot; }
    HKEY GetHandle() const { return m_hKey; }
    const std::u16string& GetPath() const { return m_strPath; }
    DWORD GetView() const { return m_dwView; }

private:
    std::u16string PathAt(const Key& key, LPCWSTR subPath) const;
    bool OpenRaw(HKEY root, const std::u16string& path, DWORD view, REGSAM access);
    bool CreateRaw(HKEY root, const std::u16string& path, DWORD view, REGSAM access, DWORD options,
                   DWORD* disposition, const SECURITY_ATTRIBUTES* attributes);
    void CheckOpen() const;
    // One RegSetValueExW on the open key.
    bool Store(const std::u16string& name, DWORD type, const void* data, size_t size);
    // The bytes of a value of type `type` or `alternate`, read in two steps (size, then
    // data); 13 when the type is another or changes between the steps. The type found goes
    // to *found.
    std::string ReadData(const std::u16string& name, DWORD type, DWORD alternate, DWORD* found = nullptr);

    HKEY m_hRoot;
    HKEY m_hKey;
    std::u16string m_strPath;
    DWORD m_dwView;
};
} // namespace KvCommon::Storage
