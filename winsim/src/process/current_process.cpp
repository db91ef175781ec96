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
class SelfProcess : public ProcessRef
{
public:
    bool IsSignaled(DWORD) const override { return false; }
    uint32_t Pid() const override { return static_cast<uint32_t>(process::Current().pid); }
};
} // namespace

std::shared_ptr<ProcessRef> CurrentProcessObject()
{
    static auto* self = new std::shared_ptr<ProcessRef>(std::make_shared<SelfProcess>());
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
