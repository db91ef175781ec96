// GetCurrentProcess and GetCurrentProcessId.
#include <processthreadsapi.h>

#include "core/builtin_modules.h"
#include "core/handles.h"
#include "core/process_context.h"
#include "kernel/process_object.h"

namespace winsim::kernel
{
namespace
{
// The calling process: it has not ended while it can wait for itself.
class SelfProcess : public Waitable
{
public:
    const char* TypeName() const override { return "Process"; }
    bool IsSignaled(DWORD) const override { return false; }
};
} // namespace

std::shared_ptr<Waitable> CurrentProcessObject()
{
    static auto* self = new std::shared_ptr<Waitable>(std::make_shared<SelfProcess>());
    return *self;
}
} // namespace winsim::kernel

HANDLE GetCurrentProcess()
{
    return winsim::handles::CurrentProcessPseudo();
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(winsim::process::Current().pid);
}

WINSIM_EXPORT("kernel32.dll", GetCurrentProcess);
WINSIM_EXPORT("kernel32.dll", GetCurrentProcessId);
