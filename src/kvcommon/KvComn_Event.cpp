#include "KvComn_Event.h"

#include "KvComn_CreationNames.h"
#include "KvComn_SecurityAttributes.h"
#include "KvComn_SyncObject.h"

namespace KvCommon::Synchronize
{
using Detail::SetError;

bool Event::Create(const std::u16string& name, bool single, bool manualReset, bool initialState, DWORD scope,
                   DWORD* error)
{
    if (m_hEvent)
    {
        SetError(error, ERROR_INVALID_HANDLE);
        return false;
    }
    std::u16string scoped;
    if (!name.empty() && !Detail::SelectScopedName(name, scope, scoped, error))
        return false;
    AccessControl::SecurityAttributes attributes(
        single ? AccessControl::ObjectType::EventSingle : AccessControl::ObjectType::EventMultiple, false);
    ::SetLastError(ERROR_SUCCESS);
    HANDLE created =
        ::CreateEventW(&attributes, manualReset, initialState, scoped.empty() ? nullptr : scoped.c_str());
    return Detail::FinishCreate(m_hEvent, created, ::GetLastError(), single, error);
}

bool Event::Create(const WCHAR* name, bool single, bool manualReset, bool initialState, DWORD scope, DWORD* error)
{
    return Create(std::u16string(name ? name : u""), single, manualReset, initialState, scope, error);
}

bool Event::CreateMultipleGlobal(const std::u16string& name, DWORD* error)
{
    return Create(name, false, true, false, KvCommon::kNameScopeGlobal, error);
}

bool Event::CreateSingleLocal(const std::u16string& name, DWORD* error)
{
    return Create(name, true, true, false, KvCommon::kNameScopeLocal, error);
}

bool Event::Signal(BOOL (*operation)(HANDLE), DWORD* error)
{
    if (!m_hEvent)
    {
        SetError(error, ERROR_INVALID_HANDLE);
        return false;
    }
    if (!operation(m_hEvent))
    {
        SetError(error, ::GetLastError());
        return false;
    }
    SetError(error, ERROR_SUCCESS);
    return true;
}

bool Event::SetEvent(DWORD* error)
{
    return Signal(&::SetEvent, error);
}

bool Event::ResetEvent(DWORD* error)
{
    return Signal(&::ResetEvent, error);
}

bool Event::PulseEvent(DWORD* error)
{
    return Signal(&::PulseEvent, error);
}

bool Event::WaitForSignal(const DWORD* timeout, DWORD* error)
{
    return Detail::WaitFor(m_hEvent, timeout ? *timeout : m_dwTimeout, error);
}

bool Event::Close(DWORD* error)
{
    return Detail::CloseObject(m_hEvent, error);
}
} // namespace KvCommon::Synchronize
