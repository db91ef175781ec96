#include "KvComn_ByteArray.h"

#include <cstring>
#include <new>

namespace KvCommon
{
namespace
{
bool Report(DWORD* error, DWORD code)
{
    if (error)
        *error = code;
    return code == ERROR_SUCCESS;
}
} // namespace

ByteArray::ByteArray() : m_pData(nullptr), m_size(0) {}

ByteArray::~ByteArray()
{
    Destroy(nullptr);
}

bool ByteArray::Create(const size_t& size, DWORD* error)
{
    if (m_pData || m_size)
        return Report(error, ERROR_OBJECT_ALREADY_EXISTS);
    if (size == 0)
        return Report(error, ERROR_BAD_ARGUMENTS);
    m_pData = new (std::nothrow) BYTE[size]();
    if (!m_pData)
        return Report(error, ERROR_INVALID_HANDLE);
    m_size = size;
    return Report(error, ERROR_SUCCESS);
}

bool ByteArray::SetData(const void* data, const size_t& size, DWORD* error)
{
    if (!data || size == 0)
        return Report(error, ERROR_INVALID_HANDLE);
    if (size != m_size)
        return Report(error, ERROR_BAD_ARGUMENTS);
    std::memcpy(m_pData, data, size);
    return Report(error, ERROR_SUCCESS);
}

bool ByteArray::Destroy(DWORD* error)
{
    if (!m_pData)
        return Report(error, ERROR_INVALID_HANDLE);
    delete[] m_pData;
    m_pData = nullptr;
    m_size = 0;
    return Report(error, ERROR_SUCCESS);
}

bool ByteArray::Assign(const ByteArray& source, DWORD* error)
{
    // Destroying the own data first would lose the source's bytes too.
    if (&source == this)
        return Report(error, ERROR_SUCCESS);
    DWORD code = ERROR_SUCCESS;
    if (m_pData && !Destroy(&code))
        return Report(error, code);
    if (!source.m_pData || !source.m_size)
        return Report(error, ERROR_INVALID_HANDLE);
    size_t size = static_cast<size_t>(source.m_size);
    if (!Create(size, &code))
        return Report(error, code);
    if (!SetData(source.m_pData, size, &code))
    {
        Destroy(nullptr);
        return Report(error, code);
    }
    return Report(error, ERROR_SUCCESS);
}

const BYTE* ByteArray::GetData() const
{
    return m_pData;
}

ULONGLONG ByteArray::GetSize() const
{
    return m_size;
}
} // namespace KvCommon
