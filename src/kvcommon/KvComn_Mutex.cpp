#include "KvComn_Mutex.h"

#include "KvComn_CreationNames.h"
#include "KvComn_SecurityAttributes.h"
#include "KvComn_SyncObject.h"

namespace KvCommon::Synchronize
{
using Detail::SetError;

bool Mutex::Create(const std::u16string& name, bool single, bool initialOwner, DWORD scope, DWORD* error)
{
    if (m_hMutex)
    {
        SetError(error, ERROR_INVALID_HANDLE);
        return false;
    }
    std::u16string scoped;
    if (!Detail::SelectScopedName(name, scope, scoped, error))
        return false;
    AccessControl::SecurityAttributes attributes(
        single ? AccessControl::ObjectType::MutexSingle : AccessControl::ObjectType::MutexMultiple, false);
    ::SetLastError(ERROR_SUCCESS);
    HANDLE created = ::CreateMutexW(&attributes, initialOwner, scoped.c_str());
    return Detail::FinishCreate(m_hMutex, created, ::GetLastError(), single, error);
}

bool Mutex::CreateSingleGlobal(const std::u16string& name, bool initialOwner, DWORD* error)
{
    return Create(name, true, initialOwner, kNameScopeGlobal, error);
}

bool Mutex::CreateSingleGlobal(const WCHAR* name, bool initialOwner, DWORD* error)
{
    if (!name)
    {
        SetError(error, ERROR_BAD_ARGUMENTS);
        return false;
    }
    return CreateSingleGlobal(std::u16string(name), initialOwner, error);
}

bool Mutex::CreateMultipleGlobal(const std::u16string& name, bool initialOwner, DWORD* error)
{
    return Create(name, false, initialOwner, kNameScopeGlobal, error);
}

bool Mutex::LockEx(const DWORD* timeout, DWORD* error)
{
    return Detail::WaitFor(m_hMutex, timeout ? *timeout : m_dwTimeout, error);
}

bool Mutex::UnlockEx(DWORD* error)
{
    if (!::ReleaseMutex(m_hMutex))
    {
        SetError(error, ::GetLastError());
        return false;
    }
    SetError(error, ERROR_SUCCESS);
    return true;
}

bool Mutex::Close(DWORD* error)
{
    return Detail::CloseObject(m_hMutex, error);
}

bool Mutex::IsExisted(const std::u16string& name, DWORD scope, DWORD* error)
{
    std::u16string scoped;
    if (!Detail::SelectScopedName(name, scope, scoped, error))
        return false;
    HANDLE opened = ::OpenMutexW(MUTANT_QUERY_STATE, FALSE, scoped.c_str());
    if (!opened)
    {
        SetError(error, ::GetLastError());
        return false;
    }
    ::CloseHandle(opened);
    SetError(error, ERROR_SUCCESS);
    return true;
}

bool Mutex::IsExistedGlobal(const std::u16string& name, DWORD* error)
{
    return IsExisted(name, kNameScopeGlobal, error);
}

bool Mutex::IsExistedGlobal(const WCHAR* name, DWORD* error)
{
    if (!name)
    {
        SetError(error, ERROR_BAD_ARGUMENTS);
        return false;
    }
    return IsExistedGlobal(std::u16string(name), error);
}

bool Mutex::IsExistedLocal(const std::u16string& name, DWORD* error)
{
    return IsExisted(name, kNameScopeLocal, error);
}
} // namespace KvCommon::Synchronize
