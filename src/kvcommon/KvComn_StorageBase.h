// The abstract store: opened at a Key plus a sub-path, values queried, stored, deleted and
// enumerated by name, closed with an optional flush. The registry store and the ini-file
// store implement it. Every operation throws KvCommon::Storage::Exception (as a pointer,
// deleted by the catcher) on failure, except the queries that take an error output.
//
// The order of the virtual operations is part of the interface: keep it.
#pragma once

#include <windows.h>

#include "KvComn_ByteArray.h"
#include "KvComn_Exception.h"
#include "KvComn_StorageKey.h"

#include <string>
#include <vector>

namespace KvCommon::Storage
{
class Base
{
public:
    virtual ~Base();

    virtual bool Open(const Key& key, LPCWSTR subPath) = 0;
    virtual bool Create(const Key& key, LPCWSTR subPath) = 0;
    virtual bool OpenForWrite(const Key& key, LPCWSTR subPath);
    virtual bool OpenForEnum(const Key& key, LPCWSTR subPath);
    virtual bool Close(const bool& flush) = 0;
    virtual bool Flush() = 0;

    // Queries; the forms with an error output return false or the default on failure and
    // put the code there, the others throw. A throwing query's default is only its start.
    virtual bool QueryValue(const std::u16string& name, ByteArray& data, DWORD* error);
    virtual bool QueryValue(const std::u16string& name, ByteArray& data);
    virtual std::u16string QueryValue(const std::u16string& name, const std::u16string& defaultText,
                                      DWORD* error);
    virtual std::u16string QueryValue(const std::u16string& name, const std::u16string& defaultText) = 0;
    virtual DWORD QueryValue(const std::u16string& name, const DWORD& defaultValue, DWORD* error);
    virtual DWORD QueryValue(const std::u16string& name, const DWORD& defaultValue) = 0;

    virtual bool StoreValue(const std::u16string& name, const ByteArray& data);
    virtual bool StoreValue(const std::u16string& name, const std::u16string& text) = 0;
    virtual bool StoreValue(const std::u16string& name, const ULONGLONG& value);
    virtual bool StoreValue(const std::u16string& name, const DWORD& value) = 0;

    // Deletes the open key (ini file: the section) itself.
    virtual bool DeleteKey() = 0;
    // A null name is the empty name.
    virtual bool DeleteValue(LPCWSTR name) = 0;
    virtual bool DeleteValue(const std::u16string& name) = 0;

    // Append the names to the list, which is not cleared first.
    virtual bool EnumKeys(std::vector<std::u16string>& names);
    virtual bool EnumValues(std::vector<std::u16string>& names);
};
} // namespace KvCommon::Storage
