// The process's handle table: HANDLE values for kernel objects, files and the like.
#pragma once

#include <winnt.h>

#include "core/internal_export.h"

#include <memory>
#include <vector>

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
WINSIM_INTERNAL HANDLE Insert(std::shared_ptr<KernelObject> object, ACCESS_MASK access = 0);
// The object behind a handle, or null for an invalid handle. The pseudo-handles of the
// current process and thread resolve to them.
std::shared_ptr<KernelObject> Lookup(HANDLE handle, ACCESS_MASK* access = nullptr);
// Removes the handle; false when it was not valid.
bool Remove(HANDLE handle);

// The objects that the pseudo-handles of the current process and thread stand for, given by
// the area that keeps threads and processes (kernel/), which registers it at load.
using PseudoResolver = std::shared_ptr<KernelObject> (*)(HANDLE pseudo);
void SetPseudoResolver(PseudoResolver resolver);

template <class T> std::shared_ptr<T> LookupAs(HANDLE handle, ACCESS_MASK* access = nullptr)
{
    return std::dynamic_pointer_cast<T>(Lookup(handle, access));
}

// The pseudo-handles of GetCurrentProcess and GetCurrentThread.
inline HANDLE CurrentProcessPseudo()
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}
inline HANDLE CurrentThreadPseudo()
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}
} // namespace handles
} // namespace winsim
