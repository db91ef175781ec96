// CObject and CRuntimeClass.
#include "afxobject.h"

#include "faults.h"

#include <cstdlib>

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass)
            return TRUE;
    return FALSE;
}

const CRuntimeClass* PASCAL CObject::GetThisClass()
{
    static const CRuntimeClass runtimeClass = {"CObject", static_cast<int>(sizeof(CObject)), nullptr};
    return &runtimeClass;
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return GetThisClass();
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

void* PASCAL CObject::operator new(size_t nSize) noexcept
{
    if (winsim::afx::Fails(u"CObject::operator new"))
        return nullptr;
    return std::malloc(nSize ? nSize : 1);
}

void PASCAL CObject::operator delete(void* p) noexcept
{
    std::free(p);
}
