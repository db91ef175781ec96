// The native interface of "Ntdll.dll" that the system binds at run time: counted strings,
// object attributes, the symbolic links of drive letters, handles, and the case-sensitivity
// information of directories.
#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

#pragma GCC visibility push(default)

typedef struct _UNICODE_STRING
{
    USHORT Length;        // in bytes, without a terminator
    USHORT MaximumLength; // of the buffer, in bytes
    PWSTR Buffer;
} UNICODE_STRING, *PUNICODE_STRING;
typedef const UNICODE_STRING* PCUNICODE_STRING;

#define OBJ_INHERIT 0x00000002L
#define OBJ_CASE_INSENSITIVE 0x00000040L

typedef struct _OBJECT_ATTRIBUTES
{
    ULONG Length;
    HANDLE RootDirectory;
    PUNICODE_STRING ObjectName;
    ULONG Attributes;
    PVOID SecurityDescriptor;
    PVOID SecurityQualityOfService;
} OBJECT_ATTRIBUTES, *POBJECT_ATTRIBUTES;

#define InitializeObjectAttributes(p, n, a, r, s)                                                            \
    do                                                                                                       \
    {                                                                                                        \
        (p)->Length = sizeof(OBJECT_ATTRIBUTES);                                                             \
        (p)->RootDirectory = (r);                                                                            \
        (p)->Attributes = (a);                                                                               \
        (p)->ObjectName = (n);                                                                               \
        (p)->SecurityDescriptor = (s);                                                                       \
        (p)->SecurityQualityOfService = NULL;                                                                \
    } while (0)

typedef struct _IO_STATUS_BLOCK
{
    union
    {
        NTSTATUS Status;
        PVOID Pointer;
    };
    ULONG_PTR Information;
} IO_STATUS_BLOCK, *PIO_STATUS_BLOCK;

typedef enum _FILE_INFORMATION_CLASS : int
{
    FileDirectoryInformation = 1,
    FileBasicInformation = 4,
    FileStandardInformation = 5,
    FileCaseSensitiveInformation = 71,
} FILE_INFORMATION_CLASS,
    *PFILE_INFORMATION_CLASS;

typedef struct _FILE_CASE_SENSITIVE_INFORMATION
{
    ULONG Flags;
} FILE_CASE_SENSITIVE_INFORMATION, *PFILE_CASE_SENSITIVE_INFORMATION;
#define FILE_CS_FLAG_CASE_SENSITIVE_DIR 0x00000001u

// Access rights of a symbolic-link object.
#define SYMBOLIC_LINK_QUERY 0x0001u
#define SYMBOLIC_LINK_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | 0x1u)

// Points the string at the terminated text (null: an empty string without a buffer).
void NTAPI RtlInitUnicodeString(PUNICODE_STRING DestinationString, PCWSTR SourceString);

// The drive letters of the machine are the only symbolic links: "\??\C:" (or "\GLOBAL??\C:",
// "\DosDevices\C:"), names without case, for a drive the machine has; its target is
// "\Device\HarddiskVolume<n>", n counting from 1 for C:. STATUS_OBJECT_NAME_NOT_FOUND for
// every other name, STATUS_INVALID_PARAMETER without attributes or name.
NTSTATUS NTAPI NtOpenSymbolicLinkObject(PHANDLE LinkHandle, ACCESS_MASK DesiredAccess,
                                        POBJECT_ATTRIBUTES ObjectAttributes);
// Copies the link's target into LinkTarget's buffer (not terminated) and sets its Length;
// STATUS_BUFFER_TOO_SMALL when MaximumLength cannot hold it. ReturnedLength, when given,
// receives the target's length in bytes.
NTSTATUS NTAPI NtQuerySymbolicLinkObject(HANDLE LinkHandle, PUNICODE_STRING LinkTarget,
                                         PULONG ReturnedLength);
// CloseHandle's native form: STATUS_INVALID_HANDLE for a handle that is none.
NTSTATUS NTAPI NtClose(HANDLE Handle);

// Of the information classes only FileCaseSensitiveInformation is known here (others:
// STATUS_INVALID_INFO_CLASS). A directory of the machine's drives is case-sensitive when its
// flag is set (`winsim casesensitive set`); none is by default. The machine's setting
// HKLM\Software\WinSim\CaseSensitiveStatus, a REG_DWORD named after the directory
// ("C:\Program Files\X"), makes the calls on that directory fail with that status instead
// (STATUS_NOT_SUPPORTED, STATUS_NOT_IMPLEMENTED, ...). STATUS_INVALID_HANDLE for no file,
// STATUS_OBJECT_TYPE_MISMATCH for a handle that is no file, STATUS_INFO_LENGTH_MISMATCH for a
// buffer under 4 bytes, STATUS_ACCESS_VIOLATION without a buffer or status block.
NTSTATUS NTAPI NtQueryInformationFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock,
                                      PVOID FileInformation, ULONG Length,
                                      FILE_INFORMATION_CLASS FileInformationClass);
// Sets or clears a directory's case-sensitivity flag (FILE_CS_FLAG_CASE_SENSITIVE_DIR); the
// handle needs FILE_WRITE_ATTRIBUTES (else STATUS_ACCESS_DENIED) and must be a directory's
// (else STATUS_INVALID_PARAMETER). The same setting as above makes it fail.
NTSTATUS NTAPI NtSetInformationFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock, PVOID FileInformation,
                                    ULONG Length, FILE_INFORMATION_CLASS FileInformationClass);

#pragma GCC visibility pop
