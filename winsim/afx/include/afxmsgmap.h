// Message maps: which member of a window (or other command target) handles which message.
//
//     class CMainFrame : public CFrameWnd {
//     protected:
//         afx_msg LRESULT OnMessageAsStatus(WPARAM wParam, LPARAM lParam);
//         DECLARE_MESSAGE_MAP()
//     };
//
//     BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
//         ON_WM_CREATE()
//         ON_WM_SETFOCUS()
//         ON_MESSAGE(WM_USER + 2, &CMainFrame::OnMessageAsStatus)
//     END_MESSAGE_MAP()
//
// A message is looked up in the class's own map first, then in its base classes' maps; the
// first entry found handles it, and a message no map names goes to DefWindowProc.
#pragma once

#include "afxobject.h"

#define afx_msg

class CCmdTarget;
class CWnd;

// The call of one entry's handler on the target, with the message's parameters.
typedef LRESULT (*AFX_PMSG)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage; // 0 ends the map
    AFX_PMSG pfn;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)(); // null for the root
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();                                                     \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                        \
    {                                                                                                        \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap()                                                   \
    {                                                                                                        \
        using ThisClass [[maybe_unused]] = theClass;                                                         \
        using TheBaseClass = baseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define END_MESSAGE_MAP()                                                                                    \
    {                                                                                                        \
        0, nullptr                                                                                           \
    }                                                                                                        \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]};             \
    return &messageMap;                                                                                      \
    }

// LRESULT memberFxn(WPARAM, LPARAM), given as &Class::Member.
#define ON_MESSAGE(message, memberFxn)                                                                       \
    {static_cast<UINT>(message), [](CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam) -> LRESULT {          \
         return (static_cast<ThisClass*>(pTarget)->*(memberFxn))(wParam, lParam);                            \
     }},

// int OnCreate(LPCREATESTRUCT): 0 goes on with the creation, -1 refuses it.
#define ON_WM_CREATE()                                                                                       \
    {WM_CREATE, [](CCmdTarget* pTarget, WPARAM, LPARAM lParam) -> LRESULT {                                  \
         return static_cast<ThisClass*>(pTarget)->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));        \
     }},

// void OnSetFocus(CWnd* pOldWnd)
#define ON_WM_SETFOCUS()                                                                                     \
    {WM_SETFOCUS,                                                                                            \
     [](CCmdTarget* pTarget, WPARAM wParam, LPARAM) -> LRESULT                                               \
     {                                                                                                       \
         static_cast<ThisClass*>(pTarget)->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));     \
         return 0;                                                                                           \
     }},

// void OnClose(), void OnDestroy(), void OnNcDestroy()
#define AFX_ON_VOID_MESSAGE(message, member)                                                                 \
    {message,                                                                                                \
     [](CCmdTarget* pTarget, WPARAM, LPARAM) -> LRESULT                                                      \
     {                                                                                                       \
         static_cast<ThisClass*>(pTarget)->member();                                                         \
         return 0;                                                                                           \
     }},
#define ON_WM_CLOSE() AFX_ON_VOID_MESSAGE(WM_CLOSE, OnClose)
#define ON_WM_DESTROY() AFX_ON_VOID_MESSAGE(WM_DESTROY, OnDestroy)
#define ON_WM_NCDESTROY() AFX_ON_VOID_MESSAGE(WM_NCDESTROY, OnNcDestroy)

// The root of every class with a message map.
class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)

public:
    // The entry that handles the message in this object's maps, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage) const;

protected:
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};
