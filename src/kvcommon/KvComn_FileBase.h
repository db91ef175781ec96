// A file opened by path, with the Windows file calls behind bool results. Every operation but
// SetPath and GetPath returns bool and takes an optional error output last (0 or the Windows
// error); none throws. Every one but Open, SetPath and GetPath needs an open file, and
// otherwise returns false without writing the error output.
//
// The order of the virtual operations is part of the interface: keep it.
#pragma once

#include <windows.h>

#include "KvComn_SecurityAttributes.h"

#include <string>

namespace KvCommon::Storage
{
class FileBase
{
public:
    FileBase();
    FileBase(const FileBase&) = delete;
    FileBase& operator=(const FileBase&) = delete;

    // Closes the file.
    virtual ~FileBase();

    virtual void SetPath(const std::u16string& path);
    virtual std::u16string GetPath();
    // CreateFileW with the path: 5010 when a file is open already, 160 for an empty path,
    // else the Windows error of the open. Attributes of the object type 18 pass as none.
    virtual bool Open(const AccessControl::SecurityAttributes& attributes, const DWORD* desiredAccess,
                      const DWORD* shareMode, const DWORD* creationDisposition, const DWORD* flagsAndAttributes,
                      DWORD* error = nullptr);
    virtual bool Close(DWORD* error = nullptr);
    // Moves the file pointer; the new position goes to `position` when given.
    virtual bool Seek(const LONG* distance, const DWORD* moveMethod, DWORD* position, DWORD* error = nullptr);
    // Reads exactly `size` bytes into the zeroed buffer: 38 when none were left, 13 when fewer
    // came (the count read is reported all the same), 160 for a null buffer. The form with
    // the count takes all four arguments, so that a call with three is the form without it.
    virtual bool Read(void* buffer, const DWORD* size, DWORD* bytesRead, DWORD* error);
    virtual bool Read(void* buffer, const DWORD* size, DWORD* error = nullptr);
    // Writes exactly `size` bytes: 13 when fewer were written, 160 for a null buffer.
    virtual bool Write(const void* buffer, const DWORD* size, DWORD* error = nullptr);
    // The size, 0 first and on failure.
    virtual bool GetSizeEx(ULONGLONG* size, DWORD* error = nullptr);
    virtual bool GetSize(DWORD* size, DWORD* error = nullptr);
    // Exclusive lock of a 32-bit range; Unlock takes back exactly one locked range.
    virtual bool Lock(const DWORD* offset, const DWORD* length, DWORD* error = nullptr);
    virtual bool Unlock(const DWORD* offset, const DWORD* length, DWORD* error = nullptr);
    virtual bool SetEndOfFile(DWORD* error = nullptr);

    bool IsOpen() const;

private:
    HANDLE m_hFile;
    std::u16string m_strPath;
};
} // namespace KvCommon::Storage
