#include "KvComn_Library.h"

#include <vector>

namespace KvCommon::Library
{
namespace
{
constexpr int kInitializationRetries = 10;
constexpr DWORD kRetryPauseMs = 10;

bool Fail(DWORD* error, DWORD code)
{
    if (error)
        *error = code;
    return false;
}

bool Succeed(DWORD* error)
{
    if (error)
        *error = 0;
    return true;
}
} // namespace

Base::Base() : m_hModule(nullptr)
{
}

Base::~Base()
{
    if (m_hModule)
        ::FreeLibrary(m_hModule);
}

bool Base::Load(LPCWSTR path, bool retryOnInitializationFailure, DWORD* error)
{
    if (!path)
        return Fail(error, ERROR_BAD_ARGUMENTS);
    if (m_hModule)
        return Fail(error, ERROR_OBJECT_ALREADY_EXISTS);
    HMODULE module = ::LoadLibraryW(path);
    DWORD code = module ? 0 : ::GetLastError();
    for (int attempt = 0; !module && retryOnInitializationFailure && code == ERROR_DLL_INIT_FAILED &&
                          attempt < kInitializationRetries;
         ++attempt)
    {
        ::Sleep(kRetryPauseMs);
        module = ::LoadLibraryW(path);
        code = module ? 0 : ::GetLastError();
    }
    if (!module)
        return Fail(error, code);
    m_hModule = module;
    return Succeed(error);
}

bool Base::Free(DWORD* error)
{
    if (!m_hModule)
        return Fail(error, ERROR_INVALID_HANDLE);
    if (!::FreeLibrary(m_hModule))
        return Fail(error, ::GetLastError());
    m_hModule = nullptr;
    return Succeed(error);
}

bool Base::IsLoaded() const
{
    return m_hModule != nullptr;
}

bool Base::GetProcAddress(FARPROC* out, LPCSTR name, DWORD* error)
{
    if (!out || !name)
        return Fail(error, ERROR_BAD_ARGUMENTS);
    if (!m_hModule)
        return Fail(error, ERROR_INVALID_HANDLE);
    *out = ::GetProcAddress(m_hModule, name);
    if (!*out)
        return Fail(error, ::GetLastError());
    return Succeed(error);
}

bool Base::GetProcAddress(FARPROC* out, LPCWSTR name, DWORD* error)
{
    if (!name)
        return Fail(error, ERROR_BAD_ARGUMENTS);
    int size = ::WideCharToMultiByte(CP_THREAD_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return Fail(error, ::GetLastError());
    std::vector<char> narrow(static_cast<size_t>(size));
    if (::WideCharToMultiByte(CP_THREAD_ACP, 0, name, -1, narrow.data(), size, nullptr, nullptr) <= 0)
        return Fail(error, ::GetLastError());
    return GetProcAddress(out, narrow.data(), error);
}

Wrapper::Wrapper() : m_bInitialized(false)
{
}

Wrapper::~Wrapper() = default;

bool Wrapper::InitializeLibrary(LPCWSTR path, bool retryOnInitializationFailure, DWORD* error)
{
    if (m_bInitialized)
        return Fail(error, ERROR_OBJECT_ALREADY_EXISTS);
    if (!Load(path, retryOnInitializationFailure, error))
        return false;
    return Bind(true, error);
}

bool Wrapper::UnInitializeLibrary(DWORD* error)
{
    if (!m_bInitialized)
        return Fail(error, ERROR_INVALID_HANDLE);
    if (!Free(error))
        return false;
    return Bind(false, error);
}

bool Wrapper::IsInitialized() const
{
    return m_bInitialized;
}

bool Wrapper::Bind(bool, DWORD*)
{
    return true;
}

bool Wrapper::BindExports(bool bind, std::initializer_list<Export> exports, DWORD* error)
{
    bool result = true;
    DWORD lastError = 0;
    for (const auto& entry : exports)
    {
        FARPROC address = nullptr;
        DWORD code = 0;
        if (bind && !GetProcAddress(&address, entry.Name(), &code))
        {
            result = false;
            lastError = code;
        }
        entry.Set(address);
    }
    m_bInitialized = bind && result;
    return result ? Succeed(error) : Fail(error, lastError);
}

void Wrapper::SetInitialized(bool initialized)
{
    m_bInitialized = initialized;
}
} // namespace KvCommon::Library
