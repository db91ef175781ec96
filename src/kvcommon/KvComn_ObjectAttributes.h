// The security attributes with which the lock and thread layers create their kernel objects,
// by object type code (9/10 events, 11/12 mutexes, 6 threads). Until the per-type security
// descriptors are in place, every object gets the default security of its creating call.
#pragma once

#include <windows.h>

namespace KvCommon::AccessControl
{
class ObjectAttributes
{
public:
    ObjectAttributes(const DWORD& type, const bool& inheritable) : m_dwType(type), m_bInheritable(inheritable) {}

    // The attributes to pass to the creating call; null for the default security.
    LPSECURITY_ATTRIBUTES Get() const { return nullptr; }
    DWORD GetType() const { return m_dwType; }
    bool IsInheritable() const { return m_bInheritable; }

private:
    DWORD m_dwType;
    bool m_bInheritable;
};
} // namespace KvCommon::AccessControl
