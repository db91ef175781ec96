// The entry points of the debug-trace library.
#include "log_file.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace
{
// The UTF-8 form of a line, in one conversion: no unit takes more than three bytes (a pair of
// surrogates takes four).
bool ToUtf8(LPCWSTR line, std::string& utf8)
{
    const size_t units = std::char_traits<char16_t>::length(line);
    if (units == 0)
    {
        utf8.clear();
        return true;
    }
    if (units > static_cast<size_t>(INT_MAX / 3))
        return false;
    utf8.resize(units * 3);
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, line, static_cast<int>(units), utf8.data(),
                                             static_cast<int>(utf8.size()), nullptr, nullptr);
    if (length <= 0)
        return false;
    utf8.resize(static_cast<size_t>(length));
    return true;
}
} // namespace

extern "C" DWORD KvDbgInitialize(PVOID* handle, const void* block)
{
    if (!handle || !block)
        return ERROR_INVALID_PARAMETER;
    *handle = nullptr;
    try
    {
        auto log = std::make_unique<kvdbg::LogFile>(kvdbg::ReadSettings(block));
        if (const DWORD error = log->Open(); error != ERROR_SUCCESS)
            return error;
        *handle = log.release();
        return ERROR_SUCCESS;
    }
    catch (...)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

extern "C" DWORD KvDbgTrace(PVOID handle, const SYSTEMTIME* time, LPCWSTR line)
{
    if (!handle || !line)
        return ERROR_INVALID_PARAMETER;
    auto* log = static_cast<kvdbg::LogFile*>(handle);
    try
    {
        std::string utf8;
        if (!ToUtf8(line, utf8))
            return ERROR_NO_UNICODE_TRANSLATION;
        if (log->Settings().debugger)
            std::fwrite(utf8.data(), 1, utf8.size(), stderr);
        return log->Write(utf8);
    }
    catch (...)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

extern "C" DWORD KvDbgUninitialize(PVOID handle)
{
    delete static_cast<kvdbg::LogFile*>(handle);
    return ERROR_SUCCESS;
}
