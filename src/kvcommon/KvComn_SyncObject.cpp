#include "KvComn_SyncObject.h"

#include "KvComn_CreationNames.h"

namespace KvCommon::Synchronize::Detail
{
bool SelectScopedName(const std::u16string& name, DWORD scope, std::u16string& scoped, DWORD* error)
{
    if (!name.empty())
        scoped = CreationNames(name).GetScopedName(scope);
    if (name.empty() || scoped.empty())
    {
        SetError(error, ERROR_BAD_ARGUMENTS);
        return false;
    }
    return true;
}

bool FinishCreate(HANDLE& kept, HANDLE created, DWORD createError, bool single, DWORD* error)
{
    if (!created)
    {
        SetError(error, createError);
        return false;
    }
    if (createError == ERROR_ALREADY_EXISTS && single)
    {
        ::CloseHandle(created);
        SetError(error, ERROR_ALREADY_EXISTS);
        return false;
    }
    kept = created;
    SetError(error, createError);
    return true;
}

bool WaitFor(HANDLE handle, DWORD timeout, DWORD* error)
{
    switch (DWORD result = ::WaitForSingleObject(handle, timeout))
    {
    case WAIT_OBJECT_0: SetError(error, ERROR_SUCCESS); return true;
    // An abandoned mutex is a failure although the caller now owns it, on purpose: callers that
    // go on after 128 unlock it as after a success.
    case WAIT_ABANDONED:
    case WAIT_TIMEOUT: SetError(error, result); return false;
    default: SetError(error, ::GetLastError()); return false;
    }
}

bool CloseObject(HANDLE& handle, DWORD* error)
{
    if (!handle)
    {
        SetError(error, ERROR_INVALID_HANDLE);
        return false;
    }
    if (!::CloseHandle(handle))
    {
        SetError(error, ::GetLastError());
        return false;
    }
    handle = nullptr;
    SetError(error, ERROR_SUCCESS);
    return true;
}
} // namespace KvCommon::Synchronize::Detail
