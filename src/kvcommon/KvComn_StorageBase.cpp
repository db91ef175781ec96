#include "KvComn_StorageBase.h"

namespace KvCommon::Storage
{
Base::~Base() = default;

bool Base::OpenForWrite(const Key&, LPCWSTR)
{
    return false;
}

bool Base::OpenForEnum(const Key&, LPCWSTR)
{
    return false;
}

bool Base::QueryValue(const std::u16string&, ByteArray&, DWORD*)
{
    return false;
}

bool Base::QueryValue(const std::u16string&, ByteArray&)
{
    return false;
}

std::u16string Base::QueryValue(const std::u16string&, const std::u16string& defaultText, DWORD*)
{
    return defaultText;
}

DWORD Base::QueryValue(const std::u16string&, const DWORD& defaultValue, DWORD*)
{
    return defaultValue;
}

bool Base::StoreValue(const std::u16string&, const ByteArray&)
{
    return false;
}

bool Base::StoreValue(const std::u16string&, const ULONGLONG&)
{
    return false;
}

bool Base::EnumKeys(std::vector<std::u16string>&)
{
    return false;
}

bool Base::EnumValues(std::vector<std::u16string>&)
{
    return false;
}
} // namespace KvCommon::Storage
