// A block of bytes owned by the array: REG_BINARY data and the like. Data is set in two
// steps, Create with the exact size and then SetData. Each operation reports 0 or a Windows
// code through its optional error output.
#pragma once

#include <windows.h>

#include <cstddef>

namespace KvCommon
{
class ByteArray
{
public:
    ByteArray();
    virtual ~ByteArray();
    ByteArray(const ByteArray&) = delete;
    ByteArray& operator=(const ByteArray&) = delete;

    // A zeroed block of `size` bytes. 5010 when the array already holds data, 160 for a size
    // of 0, 6 when no memory is left.
    bool Create(const size_t& size, DWORD* error = nullptr);
    // Copies `size` bytes in. 6 for null data or a size of 0, 160 when the size is not the
    // array's.
    bool SetData(const void* data, const size_t& size, DWORD* error = nullptr);
    // Frees the block; 6 when there is none.
    bool Destroy(DWORD* error = nullptr);
    // A copy of the source's bytes; 6 when the source holds none. Assigning the array to
    // itself changes nothing and succeeds.
    virtual bool Assign(const ByteArray& source, DWORD* error = nullptr);

    const BYTE* GetData() const;
    ULONGLONG GetSize() const;

private:
    BYTE* m_pData;
    ULONGLONG m_size;
};
} // namespace KvCommon
