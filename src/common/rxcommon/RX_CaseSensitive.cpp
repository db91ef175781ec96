#include "RX_CaseSensitive.h"

#include "HResultKeeper.h"
#include "KvComn_DebugLog.h"
#include "RX_LibraryNtDll.h"
#include "RX_ResultCodes.h"
#include "RX_WindowStation.h"

#include <atomic>

namespace Level = KvCommon::TraceLevel;

namespace
{
constexpr NTSTATUS kStatusNotImplemented = static_cast<NTSTATUS>(0xC0000002);
constexpr NTSTATUS kStatusInvalidInfoClass = static_cast<NTSTATUS>(0xC0000003);
constexpr NTSTATUS kStatusNotSupported = static_cast<NTSTATUS>(0xC00000BB);

// Set once a file system has rejected the information class itself; never reset. Calls on
// several threads read and set it.
std::atomic<bool> g_bCaseSensitiveNotSupported{false};

HANDLE OpenDirectory(const std::u16string& directory)
{
    return ::CreateFileW(directory.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsNotFound(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void TraceNotFound(const std::u16string& directory)
{
    KVTRACE(Level::Fact, u"RX::Utility::CheckCaseSensitive() - [%s] is not found", directory.c_str());
}

void RecordOpenFailure(CHResultKeeper& keeper, DWORD error, const std::u16string& directory)
{
    HRESULT hr = HRESULT_FROM_WIN32(error);
    keeper.Set(hr);
    KVTRACE(Level::Failure, u"*** RX::Utility::CheckCaseSensitive() - CreateFile() failed. [0x%08x][%s]", error,
            directory.c_str());
}

// Opens the directory, as the user of the process when it may not be opened otherwise.
// INVALID_HANDLE_VALUE when it cannot be opened; a failure that counts is recorded.
HANDLE OpenForQuery(const std::u16string& directory, DWORD processId, CHResultKeeper& keeper)
{
    HANDLE handle = OpenDirectory(directory);
    if (handle != INVALID_HANDLE_VALUE)
        return handle;
    DWORD error = ::GetLastError();
    if (IsNotFound(error))
    {
        TraceNotFound(directory);
        return INVALID_HANDLE_VALUE;
    }
    if (error != ERROR_ACCESS_DENIED || processId == 0)
    {
        RecordOpenFailure(keeper, error, directory);
        return INVALID_HANDLE_VALUE;
    }
    CScopedImpersonate impersonate(processId);
    if (DWORD impersonationError = impersonate.GetLastError())
    {
        HRESULT hr = HRESULT_FROM_WIN32(impersonationError);
        keeper.Set(hr);
        KVTRACE(Level::Failure, u"*** RX::Utility::CheckCaseSensitive() - Impersonation failed. [0x%08x]", hr);
        return INVALID_HANDLE_VALUE;
    }
    handle = OpenDirectory(directory);
    if (handle == INVALID_HANDLE_VALUE)
    {
        error = ::GetLastError();
        if (IsNotFound(error))
            TraceNotFound(directory);
        else
            RecordOpenFailure(keeper, error, directory);
    }
    return handle; // the impersonation ends here, before the query
}
} // namespace

namespace RX::Utility
{
namespace
{
HRESULT CheckDirectories(const std::u16string& path, bool* caseSensitive, DWORD processId)
{
    if (!caseSensitive)
    {
        KVTRACE(Level::Failure, u"*** RX::Utility::CheckCaseSensitive() - _pbCaseSensitive was invalid.");
        return Result::kEmptyArgument;
    }
    *caseSensitive = false;
    if (g_bCaseSensitiveNotSupported.load())
    {
        KVTRACE(Level::Fact,
                u"RX::Utility::CheckCaseSensitive() - FileCaseSensitiveInformation is not implemented on this "
                u"platform.");
        return Result::kSuccess;
    }
    Library::Ntdll* ntdll = Library::Ntdll::Instance();
    if (!ntdll)
    {
        KVTRACE(Level::Failure, u"*** RX::Utility::CheckCaseSensitive() - RX::Library::Ntdll::Instance() failed.");
        return Result::kFailed;
    }

    CHResultKeeper keeper(Result::kSuccess);
    std::u16string directory = path;
    size_t position = directory.find_last_of(u"\\/");
    while (position != std::u16string::npos && position >= 2 && !*caseSensitive)
    {
        directory.resize(position + 1);
        KVTRACE(Level::Fact, u"RX::Utility::CheckCaseSensitive() - dir:[%s] pid:[%u]", directory.c_str(), processId);
        HANDLE handle = OpenForQuery(directory, processId, keeper);
        if (handle != INVALID_HANDLE_VALUE)
        {
            IO_STATUS_BLOCK ioStatus{};
            FILE_CASE_SENSITIVE_INFORMATION information{};
            NTSTATUS status = ntdll->m_pfnNtQueryInformationFile(handle, &ioStatus, &information, sizeof information,
                                                                 FileCaseSensitiveInformation);
            ::CloseHandle(handle);
            if (status >= 0)
            {
                if (information.Flags != 0)
                {
                    *caseSensitive = true;
                    KVTRACE(Level::Fact, u"RX::Utility::CheckCaseSensitive() - Case Sensitive is enabled. [%s]",
                            directory.c_str());
                }
            }
            else if (status == kStatusNotImplemented || status == kStatusInvalidInfoClass)
            {
                KVTRACE(Level::Fact, u"RX::Utility::CheckCaseSensitive() - NtQueryInformationFile() failed. [0x%08x][%s]",
                        status, path.c_str());
                g_bCaseSensitiveNotSupported.store(true);
                break;
            }
            else if (status == kStatusNotSupported)
            {
                keeper.Set(Result::kUnsupported);
                KVTRACE(Level::Fact, u"RX::Utility::CheckCaseSensitive() - NtQueryInformationFile() failed. [0x%08x][%s]",
                        status, path.c_str());
            }
            else
            {
                keeper.Set(Result::kFailed);
                KVTRACE(Level::Failure,
                        u"*** RX::Utility::CheckCaseSensitive() - NtQueryInformationFile() failed. [0x%08x][%s]", status,
                        path.c_str());
            }
        }
        position = directory.find_last_of(u"\\/", position - 1); // either separator, as Windows takes them
    }
    return *caseSensitive ? Result::kSuccess : keeper.Get();
}
} // namespace

HRESULT CheckCaseSensitive(const std::u16string& path, bool* caseSensitive, DWORD processId)
{
    KVTRACE(Level::EnterLeave, u"[Enter] RX::Utility::CheckCaseSensitive()...");
    const HRESULT hr = CheckDirectories(path, caseSensitive, processId);
    KVTRACE(Level::EnterLeave, u"[Leave] RX::Utility::CheckCaseSensitive()... [0x%08x]", hr);
    return hr;
}

void ForgetCaseSensitiveNotSupported()
{
    g_bCaseSensitiveNotSupported.store(false);
}
} // namespace RX::Utility
