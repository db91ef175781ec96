#include "RX_StorageControl.h"

#include "KvComn_DebugLog.h"
#include "KvComn_IniFile.h"
#include "KvComn_Platform.h"
#include "KvComn_Process.h"
#include "KvComn_Reg.h"
#include "KvComn_Registry.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"

#include <new>

#define STORAGE_TRACE(level, ...) KvCommon::DebugLog::Trace(__FILE__, __LINE__, level, __VA_ARGS__)

namespace RX::Storage
{
namespace
{
using KvCommon::Storage::Key;
using namespace RX::Result;

constexpr unsigned kEnterLeave = 1;
constexpr unsigned kFailure = 256;

constexpr DWORD kRead = 1;
constexpr DWORD kWrite = 2;
constexpr DWORD kDelete = 3;
constexpr DWORD kQuery = 4;

// A zeroed copy of a text (null counts as empty); false when no memory is left.
HRESULT CopyText(LPCWSTR text, std::unique_ptr<WCHAR[]>& copy)
{
    std::u16string source = text ? text : u"";
    copy.reset(new (std::nothrow) WCHAR[source.size() + 1]());
    if (!copy)
    {
        STORAGE_TRACE(kFailure, u"*** Control::Initialize() - lptszBaseSubKey was invalid.");
        return kNoMemory;
    }
    DWORD error = ERROR_SUCCESS;
    if (!source.empty() && !KvCommon::String::CopyTString(copy.get(), source.size() + 1, source, &error))
    {
        STORAGE_TRACE(kFailure,
                      u"*** Control::Initialize() - KvCommon::String::CopyTString() failed. [0x%08x] [%s]",
                      error, source.c_str());
        copy.reset();
        return HRESULT_FROM_WIN32(error);
    }
    return kSuccess;
}

// The view of an access mode.
HRESULT ViewOf(const DWORD mode, DWORD& view)
{
    switch (mode)
    {
    case 0:
    case 1:
    case 2:
        view = mode;
        return kSuccess;
    case 3:
    {
        bool wow64 = false;
        DWORD error = ERROR_SUCCESS;
        if (!KvCommon::Process::IsWow64ModeProcess(wow64, &error))
        {
            STORAGE_TRACE(
                kFailure,
                u"*** Control::Initialize() - KvCommon::Process::IsWow64ModeProcess() failed. [0x%08x]",
                error);
            return HRESULT_FROM_WIN32(error);
        }
        view = wow64 ? 2 : 0;
        return kSuccess;
    }
    default:
        STORAGE_TRACE(kFailure, u"*** Control::Initialize() - Specified Access Mode was not supported. [%d]",
                      mode);
        return kUnsupported;
    }
}

// How a control operation reports a storage exception: its name, the result of code 2 (0:
// none of its own) and whether that code is logged, and the section path its lines name.
struct Reporting
{
    const char16_t* method;
    HRESULT missing;
    bool logMissing;
    const std::u16string* path;
};

// Deletes the exception and gives its result: `missing` for code 2, else the HRESULT form.
HRESULT Caught(const Reporting& r, KvCommon::Storage::Exception* e)
{
    if (!e)
    {
        if (r.path)
            STORAGE_TRACE(kFailure, u"*** Control::%s() - Got KvCommon::Storage::Exception(). [%s]", r.method,
                          r.path->c_str());
        else
            STORAGE_TRACE(kFailure, u"*** Control::%s() - Got KvCommon::Storage::Exception().", r.method);
        return kFailed;
    }
    DWORD code = e->GetCode();
    if (code != ERROR_FILE_NOT_FOUND || r.logMissing)
    {
        if (r.path)
            STORAGE_TRACE(kFailure,
                          u"*** Control::%s() - Got KvCommon::Storage::Exception(). [0x%08x] [%lu] [%s] [%s]",
                          r.method, code, e->GetLine(), e->GetFile().c_str(), r.path->c_str());
        else
            STORAGE_TRACE(kFailure,
                          u"*** Control::%s() - Got KvCommon::Storage::Exception(). [0x%08x] [%lu] [%s]",
                          r.method, code, e->GetLine(), e->GetFile().c_str());
    }
    delete e;
    return code == ERROR_FILE_NOT_FOUND && r.missing != 0 ? r.missing : HRESULT_FROM_WIN32(code);
}

// Runs a store operation; no exception leaves it.
template <class Body> HRESULT Storing(const Reporting& r, Body body)
{
    try
    {
        return body();
    }
    catch (KvCommon::Storage::Exception* e)
    {
        return Caught(r, e);
    }
    catch (...)
    {
        STORAGE_TRACE(kFailure, u"*** Control::%s() - Got an unexpected exception.", r.method);
        return kFailed;
    }
}

bool IsRegistry(DWORD accessType)
{
    return accessType == Key::kRegistry || accessType == Key::kRegistryAlternate;
}
} // namespace

Control::Control() : m_dwAccessMode(0), m_dwOpenType(0) {}

Control::~Control()
{
    // Whatever the user left initialised or open is released as Uninitialize would.
    if (m_pBase || m_pKey)
        Uninitialize();
}

HRESULT Control::Initialize(const Key& location, const DWORD* accessMode)
{
    STORAGE_TRACE(kEnterLeave, u"[Enter] Control::Initialize()...");
    if (m_pBase || m_pKey)
    {
        STORAGE_TRACE(
            kFailure,
            u"*** Control::Initialize() - this->m_pStorage or this->m_pKey has been already created.");
        return kAlreadyInitialized;
    }
    DWORD mode = accessMode ? *accessMode : 0;
    std::unique_ptr<WCHAR[]> first, second;
    std::unique_ptr<Key> key;
    std::unique_ptr<KvCommon::Storage::Base> base;
    HRESULT hr = kSuccess;
    DWORD type = location.GetAccessType();
    if (IsRegistry(type))
    {
        DWORD view = 0;
        hr = ViewOf(mode, view);
        if (SUCCEEDED(hr))
            hr = CopyText(location.GetSubPath(), second);
        if (SUCCEEDED(hr))
        {
            key.reset(new (std::nothrow) Key(location.GetRoot(), second.get()));
            base.reset(new (std::nothrow) KvCommon::Storage::Registry(view));
        }
    }
    else if (type == Key::kIniFile)
    {
        hr = CopyText(location.GetFolder(), first);
        if (SUCCEEDED(hr))
            hr = CopyText(location.GetFileName(), second);
        if (SUCCEEDED(hr))
        {
            key.reset(new (std::nothrow) Key(static_cast<LPCWSTR>(first.get()), second.get()));
            base.reset(new (std::nothrow) KvCommon::Storage::IniFile());
        }
    }
    else
    {
        STORAGE_TRACE(kFailure, u"*** Control::Initialize() - Specified Access Type was not supported. [%d]",
                      type);
        hr = kUnsupported;
    }
    if (SUCCEEDED(hr) && !key)
    {
        STORAGE_TRACE(kFailure, u"*** Control::Initialize() - pKey was invalid.");
        hr = kNoMemory;
    }
    if (SUCCEEDED(hr) && !base)
    {
        STORAGE_TRACE(kFailure, u"*** Control::Initialize() - pBase was invalid.");
        hr = kNoMemory;
    }
    if (FAILED(hr))
    {
        STORAGE_TRACE(kFailure, u"*** Control::Initialize() - Failed to create pBase or pKey. [0x%08x]", hr);
        return hr;
    }
    m_pFirstText = std::move(first);
    m_pSecondText = std::move(second);
    m_pKey = std::move(key);
    m_pBase = std::move(base);
    SetAccessMode(mode);
    SetOpenType(0);
    STORAGE_TRACE(kEnterLeave, u"[Leave] Control::Initialize()...");
    return kSuccess;
}

HRESULT Control::Open(const DWORD* openType, const std::u16string& path)
{
    return OpenEx(openType, path, true);
}

HRESULT Control::OpenEx(const DWORD* openType, const std::u16string& path, bool defaultRights)
{
    if (!m_pBase || !m_pKey)
    {
        STORAGE_TRACE(kFailure, u"*** Control::OpenEx() - this->m_pBase or this->m_pKey was invalid.");
        return kInvalidState;
    }
    if (GetOpenType() != 0)
    {
        STORAGE_TRACE(kFailure, u"*** Control::OpenEx() - _eOpenType was already opened. [%d]",
                      GetOpenType());
        return kWrongOpenState;
    }
    DWORD type = openType ? *openType : 0;
    return Storing(Reporting{u"OpenEx", kNotFound, true, &path},
                   [&] { return OpenStore(type, path, defaultRights); });
}

// The store operation of the open type; may throw the store's exception.
HRESULT Control::OpenStore(DWORD type, const std::u16string& path, bool defaultRights)
{
    bool opened = false;
    if (!defaultRights)
    {
        auto* registry = dynamic_cast<KvCommon::Storage::Registry*>(m_pBase.get());
        if (type != kWrite || m_pKey->GetAccessType() != Key::kRegistry || !registry)
        {
            STORAGE_TRACE(
                kFailure,
                u"*** Control::OpenEx() - Specified Access was not allowed as default access right. [%d][%d]",
                type, m_pKey->GetAccessType());
            return kUnsupported;
        }
        opened = registry->CreateWithAllAccess(*m_pKey, path.c_str());
    }
    else
    {
        switch (type)
        {
        case kRead:
            opened = m_pBase->Open(*m_pKey, path.c_str());
            break;
        case kWrite:
            opened = m_pBase->Create(*m_pKey, path.c_str());
            break;
        case kDelete:
            opened = m_pBase->OpenForWrite(*m_pKey, path.c_str());
            break;
        case kQuery:
            opened = m_pBase->OpenForEnum(*m_pKey, path.c_str());
            break;
        default:
            STORAGE_TRACE(kFailure, u"*** Control::OpenEx() - Specified Open Type was not supported. [%d]",
                          type);
            return kUnsupported;
        }
    }
    if (!opened)
        return kUnsupported;
    SetOpenType(type);
    SetPath(path);
    return kSuccess;
}

HRESULT Control::EnumSection(std::vector<std::u16string>& names)
{
    if (!m_pBase)
    {
        STORAGE_TRACE(kFailure, u"*** Control::EnumSection() - this->m_pBase was invalid.");
        return kInvalidState;
    }
    if (GetOpenType() != kQuery)
    {
        STORAGE_TRACE(kFailure, u"*** Control::EnumSection() - _eOpenType was not opened for query. [%d]",
                      GetOpenType());
        return kWrongOpenState;
    }
    return Storing(Reporting{u"EnumSection", kNothingFound, false, nullptr},
                   [&]() -> HRESULT { return m_pBase->EnumKeys(names) ? kSuccess : kFailed; });
}

HRESULT Control::Close(const bool& flush)
{
    if (!m_pBase)
    {
        STORAGE_TRACE(kFailure, u"*** Control::Close() - this->m_pBase was invalid.");
        return kInvalidState;
    }
    if (GetOpenType() == 0)
    {
        STORAGE_TRACE(kFailure, u"*** Control::Close() - _eOpenType was already closed.");
        return kNothingDone;
    }
    return Storing(Reporting{u"Close", 0, true, nullptr},
                   [&]() -> HRESULT
                   {
                       if (!m_pBase->Close(flush))
                           return kFailed;
                       SetOpenType(0);
                       SetPath(std::u16string());
                       return kSuccess;
                   });
}

// Deletes every sub-section of the open section through a second control, deepest first.
HRESULT Control::DeleteSubSections()
{
    const DWORD query = kQuery, remove = kDelete, defaultMode = 0;
    Control children;
    std::vector<std::u16string> names;
    HRESULT hr = children.Initialize(*m_pKey, &defaultMode);
    if (SUCCEEDED(hr))
        hr = children.Open(&query, GetPath());
    if (SUCCEEDED(hr))
    {
        hr = children.EnumSection(names);
        HRESULT closed = children.Close(false);
        if (SUCCEEDED(hr))
            hr = closed;
    }
    if (FAILED(hr))
    {
        STORAGE_TRACE(kFailure, u"*** Control::DeteleSection() - Failed to list the sub-sections. [0x%08x]",
                      hr);
        return hr;
    }
    std::u16string prefix = GetPath();
    KvCommon::String::AddBackslash(prefix);
    for (const auto& name : names)
    {
        hr = children.Open(&remove, prefix + name);
        if (FAILED(hr))
        {
            STORAGE_TRACE(kFailure, u"*** Control::DeteleSection() - Control::Open() failed. [0x%08x] [%s]",
                          hr, name.c_str());
            break;
        }
        hr = children.DeteleSection();
        HRESULT closed = children.Close(false);
        if (SUCCEEDED(hr))
            hr = closed;
        if (FAILED(hr))
        {
            STORAGE_TRACE(kFailure,
                          u"*** Control::DeteleSection() - Control::DeteleSection() failed. [0x%08x] [%s]",
                          hr, name.c_str());
            break;
        }
    }
    children.Uninitialize();
    if (FAILED(hr)) // "entiries" and "section() failed" are the line's text as it stands
        STORAGE_TRACE(
            kFailure,
            u"*** Control::DeteleSection() - Failed to delete all entiries under the section() failed. [%d]",
            hr);
    return FAILED(hr) ? hr : kSuccess;
}

HRESULT Control::DeteleSection()
{
    if (!m_pBase || !m_pKey)
    {
        STORAGE_TRACE(kFailure, u"*** Control::DeteleSection() - this->m_pBase or this->m_pKey was invalid.");
        return kInvalidState;
    }
    if (GetOpenType() != kDelete)
    {
        STORAGE_TRACE(kFailure, u"*** Control::DeteleSection() - _eOpenType was not opened for delete. [%d]",
                      GetOpenType());
        return kWrongOpenState;
    }
    if (m_pKey->GetAccessType() == Key::kRegistry)
    {
        HRESULT hr = DeleteSubSections();
        if (FAILED(hr))
            return hr;
    }
    return Storing(Reporting{u"DeteleSection", kNothingFound, false, nullptr},
                   [&]() -> HRESULT { return m_pBase->DeleteKey() ? kSuccess : kFailed; });
}

HRESULT Control::Uninitialize()
{
    STORAGE_TRACE(kEnterLeave, u"[Enter] Control::Uninitialize()...");
    if (GetOpenType() != 0 && m_pBase)
        Close(false);
    SetOpenType(0);
    SetPath(std::u16string());
    m_pKey.reset();
    m_pFirstText.reset();
    m_pSecondText.reset();
    m_pBase.reset();
    STORAGE_TRACE(kEnterLeave, u"[Leave] Control::Uninitialize()...");
    return kSuccess;
}

HRESULT RemoveRegistrySection(HKEY root, const std::u16string& path, DWORD view)
{
    (void)view; // the removal runs in the default view, as the second key's deletion does not
    // An empty path names the root itself: everything below it would go.
    if (path.find_first_not_of(u'\\') == std::u16string::npos)
    {
        STORAGE_TRACE(kFailure, u"*** RX::Storage::RemoveRegistrySection() - the key path was empty.");
        return kEmptyArgument;
    }
    const DWORD remove = kDelete;
    Key location(root, path.c_str());
    Control control;
    HRESULT hr = control.Initialize(location, nullptr);
    if (FAILED(hr))
    {
        STORAGE_TRACE(kFailure,
                      u"*** RX::Storage::RemoveRegistrySection() - Control::Initialize() failed. [0x%08x]",
                      hr);
        return hr;
    }
    hr = control.Open(&remove, std::u16string());
    if (FAILED(hr))
    {
        STORAGE_TRACE(kFailure,
                      u"*** RX::Storage::RemoveRegistrySection() - Control::Open() failed. [0x%08x] [%s]", hr,
                      path.c_str());
        control.Uninitialize();
        return hr;
    }
    hr = control.DeteleSection();
    HRESULT closed = control.Close(false);
    if (FAILED(hr) || FAILED(closed))
    {
        HRESULT failure = FAILED(hr) ? hr : closed;
        STORAGE_TRACE(kFailure,
                      u"*** RX::Storage::RemoveRegistrySection() - the removal failed. [0x%08x] [%s]",
                      failure, path.c_str());
        control.Uninitialize();
        return failure;
    }
    return control.Uninitialize();
}

HRESULT RemoveRegistrySections(const std::vector<RegistrySectionEntry>& entries)
{
    HRESULT result = kSuccess;
    for (const auto& rRegkey : entries)
    {
        if (!rRegkey.hKey)
        {
            STORAGE_TRACE(kFailure, u"*** RX::Storage::RemoveRegistrySections() - rRegkey.hKey was invalid.");
            result = kEmptyArgument;
            continue;
        }
        if (rRegkey.pdwOsType)
        {
            bool applies = KvCommon::Platform::CheckOsType(*rRegkey.pdwOsType);
            if (KvCommon::Platform::HasOsError())
            {
                DWORD error = KvCommon::Platform::GetLastOsError();
                STORAGE_TRACE(
                    kFailure,
                    u"*** RX::Storage::RemoveRegistrySections() - KvCommon::Platform::CheckOsType(0x%08x) "
                    u"failed. [0x%08x]",
                    *rRegkey.pdwOsType, error);
                result = HRESULT_FROM_WIN32(error);
                continue;
            }
            if (!applies)
                continue;
        }
        HRESULT hr = RemoveRegistrySection(rRegkey.hKey, rRegkey.strSection, rRegkey.dwView);
        if (FAILED(hr))
        {
            STORAGE_TRACE(
                kFailure,
                u"*** RX::Storage::RemoveRegistrySections() - RemoveRegistrySection() failed. [0x%08x] [%s]",
                hr, rRegkey.strSection.c_str());
            result = hr;
            continue;
        }
        if (rRegkey.strSecondKey.empty())
            continue;
        DWORD error = ERROR_SUCCESS;
        if (!KvCommon::Storage::Reg::DeleteSection(rRegkey.hKey, rRegkey.strSecondKey, rRegkey.dwView,
                                                   &error))
        {
            STORAGE_TRACE(kFailure,
                          u"*** RX::Storage::RemoveRegistrySections() - "
                          u"KvCommon::Storage::Reg::DeleteSection() failed. "
                          u"[0x%08x] [%s]",
                          error, rRegkey.strSecondKey.c_str());
            result = HRESULT_FROM_WIN32(error);
        }
    }
    return result;
}
} // namespace RX::Storage
