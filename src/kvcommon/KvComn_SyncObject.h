// What the named kernel objects of the lock layer (Mutex, Event) share: choosing the scoped
// name, finishing a create, waiting and closing, all reporting through an error out-pointer.
#pragma once

#include <windows.h>

#include <string>

namespace KvCommon::Synchronize::Detail
{
// Writes the error when the out-pointer is given.
inline void SetError(DWORD* error, DWORD value)
{
    if (error)
        *error = value;
}

// The scoped form of a plain name; false with 160 for an empty name or an empty form.
bool SelectScopedName(const std::u16string& name, DWORD scope, std::u16string& scoped, DWORD* error);

// Takes over a handle just created, with the error read right after the create: no handle
// fails with that error; an existing object (183) fails, closed, when single was asked for;
// otherwise the handle is kept and the error (0 or 183) reported.
bool FinishCreate(HANDLE& kept, HANDLE created, DWORD createError, bool single, DWORD* error);

// Waits for the object: true for WAIT_OBJECT_0; 128 (abandoned), 258 (time-out) or the last
// error with false.
bool WaitFor(HANDLE handle, DWORD timeout, DWORD* error);

// Closes the handle (6 when there is none); on success the handle becomes null.
bool CloseObject(HANDLE& handle, DWORD* error);
} // namespace KvCommon::Synchronize::Detail
