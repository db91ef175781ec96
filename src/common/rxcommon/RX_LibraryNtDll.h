// The native functions of "Ntdll.dll" that the product's tests of the file system use,
// bound at run time. One instance serves the whole process: Instance() creates and loads it on
// first use and it stays loaded until the process ends.
#pragma once

#include "KvComn_Library.h"

#include <windows.h>
#include <winternl.h>

namespace RX::Library
{
class Ntdll : public KvCommon::Library::Wrapper
{
public:
    using RtlInitUnicodeStringFn = void NTAPI(PUNICODE_STRING destination, PCWSTR source);
    using NtOpenSymbolicLinkObjectFn = NTSTATUS NTAPI(PHANDLE link, ACCESS_MASK access,
                                                      POBJECT_ATTRIBUTES attributes);
    using NtQuerySymbolicLinkObjectFn = NTSTATUS NTAPI(HANDLE link, PUNICODE_STRING target, PULONG length);
    using NtCloseFn = NTSTATUS NTAPI(HANDLE handle);
    using NtQueryInformationFileFn = NTSTATUS NTAPI(HANDLE file, PIO_STATUS_BLOCK status, PVOID information,
                                                    ULONG length, FILE_INFORMATION_CLASS informationClass);
    using NtSetInformationFileFn = NTSTATUS NTAPI(HANDLE file, PIO_STATUS_BLOCK status, PVOID information,
                                                  ULONG length, FILE_INFORMATION_CLASS informationClass);

    Ntdll();
    ~Ntdll() override;

    // The process's instance, loaded and bound; null when "Ntdll.dll" cannot be loaded and
    // bound (a later call tries again).
    static Ntdll* Instance();

    // Loads "Ntdll.dll" (no retry) and binds it; a library that loads but does not bind is
    // freed again, so that a later call can try anew.
    bool Initialize(DWORD* error = nullptr);
    bool Uninitialize(DWORD* error = nullptr);
    // The six functions below, in this order; each lookup is made even after one failed.
    bool Bind(bool bind, DWORD* error) override;

    RtlInitUnicodeStringFn* m_pfnRtlInitUnicodeString;
    NtOpenSymbolicLinkObjectFn* m_pfnNtOpenSymbolicLinkObject;
    NtQuerySymbolicLinkObjectFn* m_pfnNtQuerySymbolicLinkObject;
    NtCloseFn* m_pfnNtClose;
    NtQueryInformationFileFn* m_pfnNtQueryInformationFile;
    NtSetInformationFileFn* m_pfnNtSetInformationFile;
};
} // namespace RX::Library
