// The UTF-8 texts of the management-console messages' string fields: a wide text, a new
// event identifier, and a time in the product's text form.
#pragma once

#include <windows.h>

#include <string>

// The text up to its first NUL, in UTF-8.
HRESULT SerializeString(const std::u16string& input, std::string* output);
// A new identifier: 36 upper-case hexadecimal characters of GUID text, without braces.
HRESULT GenerateEventGuidStr(std::string* output);
// "yyyy-mm-dd hh:mm:ss" of the time's fields, without a time-zone change.
HRESULT SerializeSystemTime(const SYSTEMTIME* time, std::string* output);
// The same of a FILETIME; a zero time gives "N/A".
HRESULT SerializeFileTime(const FILETIME* time, std::string* output);
