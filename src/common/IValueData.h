// A value handed to the event log or the upload queue: a small heap-copyable object that the
// receiver identifies by its class and type codes. A receiver that keeps a value beyond the
// call takes its own copy through Clone and disposes of it through Release.
#pragma once

#include <new>

namespace RX::Interface
{
class IValueData
{
public:
    virtual ~IValueData() = default;
    // Reserved for a typed query; no value answers it.
    virtual void* Query() { return nullptr; }
    // A new heap copy of the same class with every field copied, or null when memory or the
    // copy of a field fails; the caller owns it.
    virtual IValueData* Clone() = 0;
    // Destroys the value and frees its memory.
    virtual void Release() = 0;
};
} // namespace RX::Interface

namespace RX::DataTypes
{
// The Clone of every value class: a heap copy, or null when the allocation or the copy of a
// field fails, so that no exception reaches a caller that reports result codes.
template <class V> V* CloneOf(const V& value)
{
    try
    {
        return new (std::nothrow) V(value);
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace RX::DataTypes
