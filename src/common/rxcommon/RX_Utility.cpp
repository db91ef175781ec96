#include "RX_Utility.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Mutex.h"
#include "KvComn_Registry.h"
#include "RX_ResultCodes.h"

#include <memory>
#include <new>

namespace Level = KvCommon::TraceLevel;

namespace
{
constexpr const char16_t* kProductKey = u"Software\\Korvalenti\\Brindlex";
constexpr const char16_t* kUiMutex = u"ZARO_MUTEX_RXUI";

// The position of the first character at or after `from` that is (or is not) a delimiter;
// npos when there is none.
size_t FindDelimiter(const std::u16string& text, const std::u16string& delimiters, size_t from)
{
    return text.find_first_of(delimiters, from);
}

size_t FindToken(const std::u16string& text, const std::u16string& delimiters, size_t from)
{
    return text.find_first_not_of(delimiters, from);
}

// The answer of a test for the user interface's mutex: one that exists but refused the open
// (another user's, whose default DACL keeps others out) exists too.
bool UiMutexExists(bool opened, DWORD error, DWORD* pdwError)
{
    if (pdwError)
        *pdwError = error;
    return opened || error == ERROR_ACCESS_DENIED;
}
} // namespace

std::u16string GetInstalledFolder()
{
    KVTRACE(Level::EnterLeave, u"[Enter] GetInstalledFolder()...");
    // Always "false", on purpose: the key is read in the default view whatever the process is.
    KVTRACE(Level::Fact, u"GetInstalledFolder() - bWow64:[%s]", u"false");
    std::u16string folder;
    KvCommon::Storage::Key key(HKEY_LOCAL_MACHINE, kProductKey);
    // Owned on every path, the failing ones included.
    std::unique_ptr<KvCommon::Storage::Registry> storage(new (std::nothrow) KvCommon::Storage::Registry(0));
    if (!storage)
    {
        // Two blanks after the dash, here and in the catch below: the lines' text as it stands.
        KVTRACE(Level::Failure, u"*** GetInstalledFolder() -  pStorage was invalid.");
        return folder;
    }
    try
    {
        storage->Open(key, u"");
        folder = storage->QueryValue(std::u16string(u"InstalledFolder"), std::u16string());
        storage->Close(false);
    }
    catch (KvCommon::Storage::Exception* e)
    {
        KVTRACE(Level::Failure, u"*** GetInstalledFolder() -  Got KvCommon::Storage::Exception(). [0x%08x]",
                e->GetCode());
        delete e;
        folder.clear();
    }
    KVTRACE(Level::EnterLeave, u"[Leave] GetInstalledFolder()... [%s]", folder.c_str());
    return folder;
}

bool IsExistedRxUiInstanceGlobal(DWORD* pdwError)
{
    KVTRACE(Level::EnterLeave, u"[Enter] IsExistedRxUiInstanceGlobal()...");
    DWORD error = ERROR_SUCCESS;
    const bool opened = KvCommon::Synchronize::Mutex::IsExistedGlobal(std::u16string(kUiMutex), &error);
    const bool exists = UiMutexExists(opened, error, pdwError);
    KVTRACE(Level::Fact, u"*** IsExistedRxUiInstanceGlobal() - bMutexExist [%d]. dwErrorCode [0x%08x]",
            exists ? 1 : 0, error);
    KVTRACE(Level::EnterLeave, u"[Leave] IsExistedRxUiInstanceGlobal()...");
    return exists;
}

bool IsExistedRxUiInstanceLocal(DWORD* pdwError)
{
    KVTRACE(Level::EnterLeave, u"[Enter] IsExistedRxUiInstanceLocal()...");
    DWORD error = ERROR_SUCCESS;
    const bool opened = KvCommon::Synchronize::Mutex::IsExistedLocal(std::u16string(kUiMutex) + u"_Local", &error);
    const bool exists = UiMutexExists(opened, error, pdwError);
    KVTRACE(Level::Fact, u"*** IsExistedRxUiInstanceLocal() - bMutexExist [%d]. dwErrorCode [0x%08x]",
            exists ? 1 : 0, error);
    KVTRACE(Level::EnterLeave, u"[Leave] IsExistedRxUiInstanceLocal()...");
    return exists;
}

std::u16string GetSystemDirectory(DWORD* error)
{
    KVTRACE(Level::EnterLeave, u"[Enter] GetSystemDirectory()...");
    WCHAR buffer[MAX_PATH] = {};
    std::u16string folder;
    DWORD code = ERROR_SUCCESS;
    if (::GetSystemDirectoryW(buffer, MAX_PATH) != 0)
    {
        folder = buffer;
    }
    else
    {
        code = ::GetLastError();
        KVTRACE(Level::Failure, u"*** GetSystemDirectory() - ::GetSystemDirectoryW() failed. [0x%08x]", code);
    }
    if (error)
        *error = code;
    KVTRACE(Level::EnterLeave, u"[Leave] GetSystemDirectory()... [%s]", folder.c_str());
    return folder;
}

void SplitFirstToken(const std::u16string& text, std::u16string& token, std::u16string& rest,
                     const std::u16string& delimiters)
{
    token.clear();
    rest.clear();
    if (text.empty())
        return;
    size_t start = FindToken(text, delimiters, 0);
    if (start == std::u16string::npos)
        start = text.size();
    size_t end = FindDelimiter(text, delimiters, start);
    if (end == std::u16string::npos)
        end = text.size();
    token = text.substr(start, end - start);
    size_t next = FindToken(text, delimiters, end);
    if (next == std::u16string::npos)
        next = text.size();
    rest = text.substr(next);
}

void TokenizeString(const std::u16string& text, std::vector<std::u16string>& tokens,
                    const std::u16string& delimiters)
{
    size_t start = FindToken(text, delimiters, 0);
    while (start != std::u16string::npos)
    {
        const size_t end = FindDelimiter(text, delimiters, start);
        if (end == std::u16string::npos)
        {
            tokens.push_back(text.substr(start));
            return;
        }
        tokens.push_back(text.substr(start, end - start));
        start = FindToken(text, delimiters, end);
    }
}

namespace RX::Utility
{
HRESULT GetMajorVersionString(const std::u16string& version, std::u16string& major)
{
    KVTRACE(Level::EnterLeave, u"[Enter] RX::Utility::GetMajorVersionString()...");
    major.clear();
    std::u16string token, rest;
    SplitFirstToken(version, token, rest, u".");
    HRESULT hr = RX::Result::kSuccess;
    if (token.empty())
    {
        KVTRACE(Level::Failure, u"*** RX::Utility::GetMajorVersionString() - _tszVersion was empty. [%s]",
                version.c_str());
        hr = RX::Result::kEmptyArgument;
    }
    else
    {
        major = token;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] RX::Utility::GetMajorVersionString()... [0x%08x]", hr);
    return hr;
}
} // namespace RX::Utility
