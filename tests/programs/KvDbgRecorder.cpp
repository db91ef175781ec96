#include "kvdbg_recorder.h"

#include <cstring>

namespace
{
constexpr size_t kBlockSize = 2148;

RecorderState& State()
{
    static int handle;
    static RecorderState state{.handle = &handle};
    return state;
}
} // namespace

extern "C" RecorderState* Recorder_State()
{
    return &State();
}

extern "C" DWORD KvDbgInitialize(PVOID* handle, const void* block)
{
    const auto* bytes = static_cast<const BYTE*>(block);
    State().blocks.emplace_back(bytes, bytes + kBlockSize);
    *handle = State().giveHandle ? State().handle : nullptr;
    return State().initializeResult;
}

extern "C" DWORD KvDbgUninitialize(PVOID handle)
{
    State().uninitialized.push_back(handle);
    return 0;
}

extern "C" DWORD KvDbgTrace(PVOID handle, const SYSTEMTIME* time, LPCWSTR line)
{
    State().lines.push_back({handle, *time, line});
    ::SetLastError(State().traceLastError);
    return State().traceResult;
}
