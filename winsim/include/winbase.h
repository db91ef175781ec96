#pragma once

#include "winnt.h"
#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

#include <cstdarg>

#pragma GCC visibility push(default)

// Flags of CreateFileW.
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
#define FILE_FLAG_POSIX_SEMANTICS 0x01000000u
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000u
#define FILE_FLAG_OPEN_NO_RECALL 0x00100000u

// Private-profile (ini) files. A file name without a folder lives in the Windows folder.
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName);
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);

// The event log. An event source resolves to its log through
// HKLM\SYSTEM\CurrentControlSet\Services\EventLog\<log>\<source>; a source that no log lists
// writes to "Application".
#define EVENTLOG_SUCCESS 0x0000
#define EVENTLOG_ERROR_TYPE 0x0001
#define EVENTLOG_WARNING_TYPE 0x0002
#define EVENTLOG_INFORMATION_TYPE 0x0004
#define EVENTLOG_AUDIT_SUCCESS 0x0008
#define EVENTLOG_AUDIT_FAILURE 0x0010

HANDLE RegisterEventSourceW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName);
BOOL DeregisterEventSource(HANDLE hEventLog);
BOOL ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID lpUserSid, WORD wNumStrings,
                  DWORD dwDataSize, LPCWSTR* lpStrings, LPVOID lpRawData);

// Reading a log: a handle opened by the log's name (a log without a key opens "Application")
// reads whole records, each an EVENTLOGRECORD followed by the source name, the computer name,
// the user SID (DWORD-aligned), the insertion strings, the raw data, padding to a DWORD and the
// record's length once more. A sequential read goes on from the last record read (the first
// read starts at the oldest or newest record, as its direction says); a seek read starts at the
// record numbered dwRecordOffset. As many records as fit are read; when not even the first
// fits, ERROR_INSUFFICIENT_BUFFER with its size in *pnMinNumberOfBytesNeeded; past the last
// record, ERROR_HANDLE_EOF.
#define EVENTLOG_SEQUENTIAL_READ 0x0001
#define EVENTLOG_SEEK_READ 0x0002
#define EVENTLOG_FORWARDS_READ 0x0004
#define EVENTLOG_BACKWARDS_READ 0x0008

typedef struct _EVENTLOGRECORD
{
    DWORD Length;
    DWORD Reserved; // 0x654c664c
    DWORD RecordNumber;
    DWORD TimeGenerated; // seconds since 1970-01-01 UTC
    DWORD TimeWritten;
    DWORD EventID;
    WORD EventType;
    WORD NumStrings;
    WORD EventCategory;
    WORD ReservedFlags;
    DWORD ClosingRecordNumber;
    DWORD StringOffset;
    DWORD UserSidLength;
    DWORD UserSidOffset;
    DWORD DataLength;
    DWORD DataOffset;
} EVENTLOGRECORD, *PEVENTLOGRECORD;

HANDLE OpenEventLogW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName);
BOOL CloseEventLog(HANDLE hEventLog);
BOOL ReadEventLogW(HANDLE hEventLog, DWORD dwReadFlags, DWORD dwRecordOffset, LPVOID lpBuffer,
                   DWORD nNumberOfBytesToRead, DWORD* pnBytesRead, DWORD* pnMinNumberOfBytesNeeded);

// Message texts of a module's message table, or of the system's. A library of this machine
// carries its table as the exported array "MessageTable" (see MESSAGE_TABLE_ENTRY), where a
// Windows module carries a message-table resource. FORMAT_MESSAGE_FROM_HMODULE and
// FORMAT_MESSAGE_FROM_SYSTEM are served (with both, the module's table is searched first); an
// id in neither fails with ERROR_MR_MID_NOT_FOUND. Inserts are %1 to %99 (an optional !s!
// format), %% and %n, taken from an array of strings (FORMAT_MESSAGE_ARGUMENT_ARRAY) or left as
// they are (FORMAT_MESSAGE_IGNORE_INSERTS).
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

typedef struct _MESSAGE_TABLE_ENTRY
{
    DWORD Id;
    LPCWSTR Text; // null ends the table
} MESSAGE_TABLE_ENTRY;
#define MESSAGE_TABLE_EXPORT "MessageTable"

DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                     DWORD nSize, va_list* Arguments);

#pragma GCC visibility pop
