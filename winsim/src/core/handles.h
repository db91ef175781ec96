// The process's handle table: HANDLE values for kernel objects, files and the like.
#pragma once

#include <winnt.h>

#include <memory>

namespace winsim
{
// Anything a HANDLE can refer to. Closing the last handle releases the object.
class KernelObject
{
public:
    virtual ~KernelObject() = default;
    virtual const char* TypeName() const = 0;
};

namespace handles
{
// Adds a handle for the object, opened with the given access.
HANDLE Insert(std::shared_ptr<KernelObject> object, ACCESS_MASK access = 0);
// The object behind a handle, or null for an invalid handle.
std::shared_ptr<KernelObject> Lookup(HANDLE handle, ACCESS_MASK* access = nullptr);
// Removes the handle; false when it was not valid.
bool Remove(HANDLE handle);

template <class T> std::shared_ptr<T> LookupAs(HANDLE handle, ACCESS_MASK* access = nullptr)
{
    return std::dynamic_pointer_cast<T>(Lookup(handle, access));
}
} // namespace handles
} // namespace winsim
