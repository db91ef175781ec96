// RtlInitUnicodeString and NtClose.
#include <handleapi.h>
#include <winternl.h>

#include "core/builtin_modules.h"

#include <wcrt.h>

void NTAPI RtlInitUnicodeString(PUNICODE_STRING DestinationString, PCWSTR SourceString)
{
    if (!DestinationString)
        return;
    DestinationString->Buffer = const_cast<PWSTR>(SourceString);
    if (!SourceString)
    {
        DestinationString->Length = DestinationString->MaximumLength = 0;
        return;
    }
    // A counted string holds at most 32766 characters; a longer text is cut there.
    size_t length = wcslen(SourceString);
    if (length > 32766)
        length = 32766;
    DestinationString->Length = static_cast<USHORT>(length * sizeof(WCHAR));
    DestinationString->MaximumLength = static_cast<USHORT>(DestinationString->Length + sizeof(WCHAR));
}

NTSTATUS NTAPI NtClose(HANDLE Handle)
{
    return CloseHandle(Handle) ? STATUS_SUCCESS : STATUS_INVALID_HANDLE;
}

WINSIM_EXPORT("ntdll.dll", RtlInitUnicodeString);
WINSIM_EXPORT("ntdll.dll", NtClose);
