#include "KvComn_FileBase.h"

#include <cstring>

namespace KvCommon::Storage
{
namespace
{
bool Report(DWORD* error, DWORD code)
{
    if (error)
        *error = code;
    return code == ERROR_SUCCESS;
}

bool ReportLastError(DWORD* error)
{
    return Report(error, GetLastError());
}

// LockFile or UnlockFile of a range below 4 GiB (high parts 0).
bool OnRange(BOOL (*call)(HANDLE, DWORD, DWORD, DWORD, DWORD), HANDLE file, const DWORD* offset,
             const DWORD* length, DWORD* error)
{
    if (!offset || !length)
        return Report(error, ERROR_BAD_ARGUMENTS);
    return call(file, *offset, 0, *length, 0) ? Report(error, ERROR_SUCCESS) : ReportLastError(error);
}
} // namespace

FileBase::FileBase() : m_hFile(nullptr)
{
}

FileBase::~FileBase()
{
    Close(nullptr);
}

void FileBase::SetPath(const std::u16string& path)
{
    m_strPath = path;
}

std::u16string FileBase::GetPath()
{
    return m_strPath;
}

bool FileBase::IsOpen() const
{
    return m_hFile != nullptr && m_hFile != INVALID_HANDLE_VALUE;
}

bool FileBase::Open(const AccessControl::SecurityAttributes& attributes, const DWORD* desiredAccess,
                    const DWORD* shareMode, const DWORD* creationDisposition, const DWORD* flagsAndAttributes,
                    DWORD* error)
{
    if (IsOpen())
        return Report(error, ERROR_OBJECT_ALREADY_EXISTS);
    if (m_strPath.empty())
        return Report(error, ERROR_BAD_ARGUMENTS);
    if (!desiredAccess || !shareMode || !creationDisposition || !flagsAndAttributes)
        return Report(error, ERROR_BAD_ARGUMENTS);
    // CreateFileW only reads the attributes, though its parameter is not const.
    auto* security = attributes.GetType() == AccessControl::ObjectType::Default
                         ? nullptr
                         : const_cast<AccessControl::SecurityAttributes*>(&attributes);
    m_hFile = CreateFileW(m_strPath.c_str(), *desiredAccess, *shareMode, security, *creationDisposition,
                          *flagsAndAttributes, nullptr);
    return IsOpen() ? Report(error, ERROR_SUCCESS) : ReportLastError(error);
}

bool FileBase::Close(DWORD* error)
{
    if (!IsOpen())
        return false;
    CloseHandle(m_hFile);
    m_hFile = nullptr;
    return Report(error, ERROR_SUCCESS);
}

bool FileBase::Seek(const LONG* distance, const DWORD* moveMethod, DWORD* position, DWORD* error)
{
    if (!IsOpen())
        return false;
    if (!distance || !moveMethod)
        return Report(error, ERROR_BAD_ARGUMENTS);
    DWORD result = SetFilePointer(m_hFile, *distance, nullptr, *moveMethod);
    if (result == INVALID_SET_FILE_POINTER)
        return ReportLastError(error);
    if (position)
        *position = result;
    return Report(error, ERROR_SUCCESS);
}

bool FileBase::Read(void* buffer, const DWORD* size, DWORD* bytesRead, DWORD* error)
{
    if (!IsOpen())
        return false;
    if (!buffer || !size)
        return Report(error, ERROR_BAD_ARGUMENTS);
    std::memset(buffer, 0, *size);
    DWORD read = 0;
    if (!ReadFile(m_hFile, buffer, *size, &read, nullptr))
        return ReportLastError(error);
    if (bytesRead)
        *bytesRead = read;
    if (read == 0)
        return Report(error, ERROR_HANDLE_EOF);
    return Report(error, read < *size ? ERROR_INVALID_DATA : ERROR_SUCCESS);
}

bool FileBase::Read(void* buffer, const DWORD* size, DWORD* error)
{
    return Read(buffer, size, nullptr, error);
}

bool FileBase::Write(const void* buffer, const DWORD* size, DWORD* error)
{
    if (!IsOpen())
        return false;
    if (!buffer || !size)
        return Report(error, ERROR_BAD_ARGUMENTS);
    DWORD written = 0;
    if (!WriteFile(m_hFile, buffer, *size, &written, nullptr))
        return ReportLastError(error);
    return Report(error, written < *size ? ERROR_INVALID_DATA : ERROR_SUCCESS);
}

bool FileBase::GetSizeEx(ULONGLONG* size, DWORD* error)
{
    if (!IsOpen())
        return false;
    if (!size)
        return Report(error, ERROR_BAD_ARGUMENTS);
    *size = 0;
    LARGE_INTEGER value = {};
    if (!GetFileSizeEx(m_hFile, &value))
        return ReportLastError(error);
    *size = static_cast<ULONGLONG>(value.QuadPart);
    return Report(error, ERROR_SUCCESS);
}

bool FileBase::GetSize(DWORD* size, DWORD* error)
{
    if (!IsOpen())
        return false;
    if (!size)
        return Report(error, ERROR_BAD_ARGUMENTS);
    *size = 0;
    DWORD value = GetFileSize(m_hFile, nullptr);
    if (value == INVALID_FILE_SIZE)
        return ReportLastError(error);
    *size = value;
    return Report(error, ERROR_SUCCESS);
}

bool FileBase::Lock(const DWORD* offset, const DWORD* length, DWORD* error)
{
    return IsOpen() && OnRange(LockFile, m_hFile, offset, length, error);
}

bool FileBase::Unlock(const DWORD* offset, const DWORD* length, DWORD* error)
{
    return IsOpen() && OnRange(UnlockFile, m_hFile, offset, length, error);
}

bool FileBase::SetEndOfFile(DWORD* error)
{
    if (!IsOpen())
        return false;
    return ::SetEndOfFile(m_hFile) ? Report(error, ERROR_SUCCESS) : ReportLastError(error);
}
} // namespace KvCommon::Storage
