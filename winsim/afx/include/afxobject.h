// The framework's root class and its run-time class information.
//
//     class CMainFrame : public CFrameWnd { DECLARE_DYNAMIC(CMainFrame) ... };
//     IMPLEMENT_DYNAMIC(CMainFrame, CFrameWnd)   // in one source file
//
// RUNTIME_CLASS(CMainFrame) is then its record, and IsKindOf tests an object against one.
#pragma once

#include <windows.h>

#ifndef PASCAL
#define PASCAL
#endif
#define AFXAPI

class CObject;

struct CRuntimeClass
{
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    const CRuntimeClass* m_pBaseClass;

    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)                                                                          \
public:                                                                                                      \
    static const CRuntimeClass* PASCAL GetThisClass();                                                       \
    const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                       \
    const CRuntimeClass* PASCAL class_name::GetThisClass()                                                   \
    {                                                                                                        \
        static const CRuntimeClass runtimeClass = {#class_name, static_cast<int>(sizeof(class_name)),        \
                                                   RUNTIME_CLASS(base_class_name)};                          \
        return &runtimeClass;                                                                                \
    }                                                                                                        \
    const CRuntimeClass* class_name::GetRuntimeClass() const                                                 \
    {                                                                                                        \
        return class_name::GetThisClass();                                                                   \
    }

class CObject
{
public:
    static const CRuntimeClass* PASCAL GetThisClass();
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;

    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    // Framework objects made with new come back null, rather than throwing, when memory runs
    // out or the machine's fault "CObject::operator new" is set.
    static void* PASCAL operator new(size_t nSize) noexcept;
    static void PASCAL operator delete(void* p) noexcept;

protected:
    CObject() = default;

private:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};
