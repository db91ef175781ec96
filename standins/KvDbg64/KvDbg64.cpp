// The entry points of the debug-trace library.
#include "log_file.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace
{
// The UTF-8 form of a line.
bool ToUtf8(LPCWSTR line, std::string& utf8)
{
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return false;
    utf8.resize(static_cast<size_t>(length));
    if (::WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8.data(), length, nullptr, nullptr) != length)
        return false;
    utf8.pop_back(); // the terminator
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
