// NtQueryInformationFile and NtSetInformationFile: the case-sensitivity information of the
// machine's directories, the one information class the layer knows.
#include <errhandlingapi.h>
#include <winternl.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "core/handles.h"
#include "files/file_object.h"
#include "ntdll/case_sensitivity.h"

#include <memory>

namespace
{
// The file behind the handle, or the status that says why there is none.
NTSTATUS LookupFile(HANDLE handle, std::shared_ptr<winsim::files::FileObject>& file)
{
    auto object = winsim::handles::Lookup(handle);
    if (!object)
        return STATUS_INVALID_HANDLE;
    file = std::dynamic_pointer_cast<winsim::files::FileObject>(object);
    return file ? STATUS_SUCCESS : STATUS_OBJECT_TYPE_MISMATCH;
}

// What the checks common to both calls say, STATUS_SUCCESS when the call may go on.
NTSTATUS CheckCall(HANDLE handle, PIO_STATUS_BLOCK ioStatus, PVOID information, ULONG length,
                   FILE_INFORMATION_CLASS informationClass, std::shared_ptr<winsim::files::FileObject>& file)
{
    if (!ioStatus || !information)
        return STATUS_ACCESS_VIOLATION;
    if (informationClass != FileCaseSensitiveInformation)
        return STATUS_INVALID_INFO_CLASS;
    if (length < sizeof(FILE_CASE_SENSITIVE_INFORMATION))
        return STATUS_INFO_LENGTH_MISMATCH;
    NTSTATUS status = LookupFile(handle, file);
    if (status != STATUS_SUCCESS)
        return status;
    if (auto setting = winsim::ntdll::StatusSetting(file->WindowsPath()))
        return *setting;
    return STATUS_SUCCESS;
}

NTSTATUS Complete(PIO_STATUS_BLOCK ioStatus, NTSTATUS status, ULONG_PTR information)
{
    if (ioStatus)
    {
        ioStatus->Status = status;
        ioStatus->Information = information;
    }
    return status;
}
} // namespace

NTSTATUS NTAPI NtQueryInformationFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock, PVOID FileInformation,
                                      ULONG Length, FILE_INFORMATION_CLASS FileInformationClass)
{
    DWORD lastError = GetLastError(); // native calls leave it alone
    std::shared_ptr<winsim::files::FileObject> file;
    NTSTATUS status = CheckCall(FileHandle, IoStatusBlock, FileInformation, Length, FileInformationClass, file);
    SetLastError(lastError);
    if (status != STATUS_SUCCESS)
        return IoStatusBlock ? Complete(IoStatusBlock, status, 0) : status;
    auto* info = static_cast<FILE_CASE_SENSITIVE_INFORMATION*>(FileInformation);
    info->Flags = winsim::ntdll::IsCaseSensitive(file->WindowsPath()) ? FILE_CS_FLAG_CASE_SENSITIVE_DIR : 0;
    return Complete(IoStatusBlock, STATUS_SUCCESS, sizeof *info);
}

NTSTATUS NTAPI NtSetInformationFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock, PVOID FileInformation,
                                    ULONG Length, FILE_INFORMATION_CLASS FileInformationClass)
{
    DWORD lastError = GetLastError();
    std::shared_ptr<winsim::files::FileObject> file;
    NTSTATUS status = CheckCall(FileHandle, IoStatusBlock, FileInformation, Length, FileInformationClass, file);
    SetLastError(lastError);
    if (status == STATUS_SUCCESS && !(file->Access() & FILE_WRITE_ATTRIBUTES))
        status = STATUS_ACCESS_DENIED;
    if (status == STATUS_SUCCESS && !file->IsDirectory())
        status = STATUS_INVALID_PARAMETER;
    if (status != STATUS_SUCCESS)
        return IoStatusBlock ? Complete(IoStatusBlock, status, 0) : status;
    const auto* info = static_cast<const FILE_CASE_SENSITIVE_INFORMATION*>(FileInformation);
    try
    {
        winsim::ntdll::SetCaseSensitive(file->WindowsPath(), (info->Flags & FILE_CS_FLAG_CASE_SENSITIVE_DIR) != 0);
    }
    catch (const winsim::machine::DbError&)
    {
        return Complete(IoStatusBlock, STATUS_UNSUCCESSFUL, 0);
    }
    return Complete(IoStatusBlock, STATUS_SUCCESS, 0);
}

WINSIM_EXPORT("ntdll.dll", NtQueryInformationFile);
WINSIM_EXPORT("ntdll.dll", NtSetInformationFile);
