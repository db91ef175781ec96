// What the small programs of the machine that the tests run share: their wide arguments and
// texts as UTF-8, for comparing and printing.
#pragma once

#include <windows.h>

#include <string>

// The text in UTF-8; empty when it cannot be converted.
inline std::string Narrow(const WCHAR* text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}
