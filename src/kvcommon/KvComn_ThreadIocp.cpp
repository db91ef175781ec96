#include "KvComn_ThreadIocp.h"

#include "KvComn_ThreadRaise.h"

#include <limits>

namespace KvCommon::Thread
{
IOCompletionPort::~IOCompletionPort()
{
    try
    {
        Close();
    }
    catch (KvCommon::Exception::Base* e)
    {
        delete e;
    }
}

bool IOCompletionPort::IsCreated(DWORD* error) const
{
    if (error)
        *error = m_hPort ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    return m_hPort != nullptr;
}

bool IOCompletionPort::Create(const size_t& concurrency)
{
    if (m_hPort)
        KVCOMN_THREAD_RAISE(ERROR_ALREADY_EXISTS);
    if (concurrency == 0)
        KVCOMN_THREAD_RAISE(ERROR_BAD_ARGUMENTS);
    const DWORD threads = static_cast<DWORD>(std::min<size_t>(concurrency, std::numeric_limits<DWORD>::max()));
    HANDLE port = ::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, threads);
    if (!port)
        KVCOMN_THREAD_RAISE(::GetLastError());
    m_hPort = port;
    return true;
}

bool IOCompletionPort::Post(ULONG_PTR key, const DWORD& bytes, OVERLAPPED* overlapped)
{
    if (!m_hPort)
        KVCOMN_THREAD_RAISE(ERROR_FILE_NOT_FOUND);
    if (!::PostQueuedCompletionStatus(m_hPort, bytes, key, overlapped))
        KVCOMN_THREAD_RAISE(::GetLastError());
    return true;
}

bool IOCompletionPort::GetQueuedCompletionStatus(ULONG_PTR* key, DWORD timeout, DWORD* bytes,
                                                 OVERLAPPED** overlapped)
{
    if (!m_hPort)
        KVCOMN_THREAD_RAISE(ERROR_FILE_NOT_FOUND);
    DWORD takenBytes = 0;
    ULONG_PTR takenKey = 0;
    OVERLAPPED* takenOverlapped = nullptr;
    if (!::GetQueuedCompletionStatus(m_hPort, &takenBytes, &takenKey, &takenOverlapped, timeout))
        KVCOMN_THREAD_RAISE(::GetLastError());
    if (key)
        *key = takenKey;
    if (bytes)
        *bytes = takenBytes;
    if (overlapped)
        *overlapped = takenOverlapped;
    return true;
}

bool IOCompletionPort::Close()
{
    if (!m_hPort)
        return true;
    if (!::CloseHandle(m_hPort))
        KVCOMN_THREAD_RAISE(::GetLastError());
    m_hPort = nullptr;
    return true;
}
} // namespace KvCommon::Thread
