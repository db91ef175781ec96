// A Win32 mutex, usually named and shared between processes, behind the lock interface.
#pragma once

#include "KvComn_SyncBase.h"

#include <windows.h>

#include <string>

namespace KvCommon::Synchronize
{
class Mutex : public Base
{
public:
    // The default time-out (milliseconds) of Lock and of LockEx without one.
    explicit Mutex(const DWORD& defaultTimeout) : m_dwTimeout(defaultTimeout) {}
    ~Mutex() override { Close(); }
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Creates or opens the mutex of that name in the scope (0 default form, 1 local, 2
    // global). Single: a mutex that exists already fails with 183 and no handle. Otherwise the
    // error reports 0 for a new mutex, 183 for one opened.
    bool Create(const std::u16string& name, bool single, bool initialOwner, DWORD scope, DWORD* error = nullptr);
    bool CreateSingleGlobal(const std::u16string& name, bool initialOwner, DWORD* error = nullptr);
    bool CreateSingleGlobal(const WCHAR* name, bool initialOwner, DWORD* error = nullptr);
    bool CreateMultipleGlobal(const std::u16string& name, bool initialOwner, DWORD* error = nullptr);

    // Waits for ownership (timeout null: the default). An abandoned mutex (128) is owned but
    // reported as a failure; the caller unlocks it as usual.
    bool LockEx(const DWORD* timeout, DWORD* error = nullptr);
    bool UnlockEx(DWORD* error = nullptr);
    void Lock() override { LockEx(nullptr); }
    void Unlock() override { UnlockEx(); }

    bool Close(DWORD* error = nullptr);
    bool IsCreated() const { return m_hMutex != nullptr; }

    // Whether a mutex of that name exists in the scope: 2 when none does, 5 when it exists
    // but may not be opened.
    static bool IsExisted(const std::u16string& name, DWORD scope, DWORD* error = nullptr);
    static bool IsExistedGlobal(const std::u16string& name, DWORD* error = nullptr);
    static bool IsExistedGlobal(const WCHAR* name, DWORD* error = nullptr);
    static bool IsExistedLocal(const std::u16string& name, DWORD* error = nullptr);

private:
    HANDLE m_hMutex = nullptr;
    DWORD m_dwTimeout;
};
} // namespace KvCommon::Synchronize
