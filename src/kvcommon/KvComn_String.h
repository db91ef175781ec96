// The common library's string helpers: printf-style formatting into a wide string with a
// growing buffer, conversion of wide text to a number and to UTF-8, copying into a fixed
// buffer, comparison with or without case, and small path and command-line helpers.
#pragma once

#include <windows.h>

#include "KvComn_Exception.h"

#include <cstdarg>
#include <string>

namespace KvCommon::String
{
// The buffer settings, in wide characters: the first buffer length and the growth step
// (both 256, set on their first read).
size_t GetInitialSize();
size_t GetGrowSize();

// Formats into out, growing the buffer until the text fits: a text that does not fit the
// first buffer is counted and formatted once more, in the first length of the growth steps
// that holds it. False, with out empty, when the format cannot be formatted at all. Throws
// KvCommon::String::Exception (code 6) when a buffer cannot be allocated; out is empty then.
bool Format(std::u16string& out, LPCWSTR format, ...);
// One attempt with a buffer of `length` characters: true when the text fits; otherwise
// grows `length` by growth steps to the first length that holds the text by its count (one
// step where the count cannot size it) and returns false, and the caller calls again with
// the same argument list (which is not consumed). Throws KvCommon::String::Exception with
// code 6 when the buffer cannot be allocated, and with code 87 when the format cannot be
// formatted at all (so that no caller grows without end).
bool FormatV(std::u16string& out, size_t& length, LPCWSTR format, va_list args);

// True when the whole text is one number in the radix (0: 0x hexadecimal, leading 0 octal);
// the value is stored in out whatever follows it. errno is left as it was.
bool StrToUl(DWORD& out, const std::u16string& text, int radix);

// Copies source into the buffer of `length` characters. Fails with 160 for a null buffer, a
// zero length or an empty source (the buffer untouched), with 80 when the source was cut to
// fit (the buffer holds the cut, terminated text). The error is written only on failure.
bool CopyWString(LPWSTR destination, size_t length, const std::u16string& source, DWORD* error);
bool CopyTString(LPTSTR destination, size_t length, const std::u16string& source, DWORD* error);

// The UTF-8 form of the input up to its first NUL, without a terminator. Fails with 6 when no
// buffer can be allocated, with 13 when the conversion gives another length than announced.
bool WCharToUTF8(const std::u16string& input, std::string& output, DWORD* error);

// Lowers A-Z in place; false when no buffer could be allocated.
bool MakeLower(std::u16string& text);
// Equal, exactly or after lowering copies of both.
bool IsEqual(const std::u16string& first, const std::u16string& second, const bool& ignoreCase);
// Encloses a non-empty text in double quotes, adding only the quotes it lacks.
void AddQuotes(std::u16string& text);
// Appends a backslash to a non-empty text that does not end with one.
void AddBackslash(std::u16string& text);
// True when the character is not printable and is not U+30FC.
bool IsNonPrintable(WCHAR character);
} // namespace KvCommon::String
