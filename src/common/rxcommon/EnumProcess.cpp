#include "EnumProcess.h"

#include "KvComn_DebugLog.h"
#include "KvComn_String.h"
#include "RX_ResultCodes.h"
#include "RX_Utility.h"

#include <psapi.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace Level = KvCommon::TraceLevel;
using RX::Process::ProcessInfo;

namespace
{
using RX::Result::kFailed;
using RX::Result::kNoMemory;
using RX::Result::kSuccess;

// A snapshot handle, closed when it goes.
class Snapshot
{
public:
    Snapshot() : m_handle(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)) {}
    ~Snapshot()
    {
        if (IsValid())
            ::CloseHandle(m_handle);
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    bool IsValid() const { return m_handle && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// ANSI text of the thread's code page as wide text.
std::u16string FromAnsi(PSTR text)
{
    if (!text)
        return std::u16string();
    const int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, nullptr, 0);
    if (length <= 1)
        return std::u16string();
    std::u16string wide(static_cast<size_t>(length), u'\0');
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

// "vdmdbg.dll" in the system folder.
std::u16string VdmDbgPath()
{
    std::u16string path = GetSystemDirectory();
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    return path + u"vdmdbg.dll";
}
} // namespace

namespace RX::Process
{
HRESULT CreateProcessList(std::vector<ProcessInfo>& list, bool include16BitTasks, bool fullPaths)
{
    KVTRACE(Level::Fine, u"[Enter] RX::Process::CreateProcessList()...");
    CEnumProcess enumerator;
    HRESULT hr = enumerator.Initialize();
    if (FAILED(hr))
    {
        KVTRACE(Level::Failure,
                u"*** RX::Process::CreateProcessList() - CEnumProcess::Initialize() failed. [0x%08x]", hr);
        return hr;
    }
    hr = enumerator.CreateProcessList(list, include16BitTasks, fullPaths);
    if (FAILED(hr))
        KVTRACE(Level::Failure,
                u"*** RX::Process::CreateProcessList() - CEnumProcess::CreateProcessList() failed. [0x%08x]",
                hr);
    const HRESULT hrUninitialize = enumerator.Uninitialize();
    if (FAILED(hrUninitialize))
    {
        KVTRACE(Level::Failure,
                u"*** RX::Process::CreateProcessList() - CEnumProcess::Uninitialize() failed. [0x%08x]",
                hrUninitialize);
        if (SUCCEEDED(hr))
            hr = hrUninitialize;
    }
    KVTRACE(Level::Fine, u"[Leave] RX::Process::CreateProcessList()... [0x%08x]", hr);
    return hr;
}

HRESULT GetProcessImagePath(DWORD processId, std::u16string& imagePath)
{
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (!process || process == INVALID_HANDLE_VALUE)
    {
        const DWORD error = ::GetLastError();
        KVTRACE(Level::Failure,
                u"*** RX::Process::GetProcessImagePath() - OpenProcess() dwWin32ErrorCode=[0x%08x] "
                u"hProcess=[0x%08x] _dwPid=[%lu]",
                error, static_cast<DWORD>(reinterpret_cast<uintptr_t>(process)), processId);
        return HRESULT_FROM_WIN32(error);
    }
    WCHAR path[MAX_PATH] = {};
    HRESULT hr = kSuccess;
    if (::GetModuleFileNameExW(process, nullptr, path, MAX_PATH))
    {
        imagePath = path;
    }
    else
    {
        const DWORD error = ::GetLastError();
        KVTRACE(Level::Failure,
                u"*** RX::Process::GetProcessImagePath() - ::GetModuleFileNameEx() dwWin32ErrorCode=[0x%08x] "
                u"_dwPid=[%lu]",
                error, processId);
        hr = HRESULT_FROM_WIN32(error);
    }
    ::CloseHandle(process);
    return hr;
}
} // namespace RX::Process

std::u16string NormalizeImagePath(const std::u16string& imagePath)
{
    std::u16string path = imagePath;
    if (path.rfind(u"\\??\\", 0) == 0)
        path.erase(0, 4);
    const std::u16string systemRoot = u"\\SYSTEMROOT\\";
    if (path.size() >= systemRoot.size())
    {
        std::u16string head = path.substr(0, systemRoot.size());
        for (auto& c : head)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
        if (head == systemRoot)
        {
            WCHAR root[MAX_PATH + 1] = {};
            ::GetEnvironmentVariableW(u"SystemRoot", root, MAX_PATH + 1);
            std::u16string replacement(root);
            KvCommon::String::AddBackslash(replacement);
            path = replacement + path.substr(systemRoot.size());
        }
    }
    return path;
}

HRESULT CEnumProcess::Uninitialize()
{
    if (m_VdmDbgLib.IsInitialized())
    {
        DWORD error = 0;
        if (!m_VdmDbgLib.Uninitialize(&error))
            KVTRACE(Level::Failure,
                    u"*** CEnumProcess::Uninitialize() - CVdmDbgLib::Uninitialize() failed. [0x%08x]", error);
    }
    return kSuccess;
}

bool CEnumProcess::NeedToSkipProcess(const PROCESSENTRY32W& entry)
{
    const std::u16string name(entry.szExeFile);
    return KvCommon::String::IsEqual(name, u"System", true) ||
           KvCommon::String::IsEqual(name, u"[System Process]", true);
}

HRESULT CEnumProcess::CreateProcessList(std::vector<ProcessInfo>& list, bool include16BitTasks,
                                        bool fullPaths)
{
    KVTRACE(Level::Fine, u"[Enter] CEnumProcess::CreateProcessList()...");
    Snapshot snapshot;
    if (!snapshot.IsValid())
    {
        KVTRACE(Level::Failure,
                u"*** CEnumProcess::CreateProcessList() - CKernel32Lib::CreateToolhelp32Snapshot() failed.");
        return kFailed;
    }
    PROCESSENTRY32W entry;
    std::memset(&entry, 0, sizeof entry);
    entry.dwSize = sizeof entry;
    if (!::Process32FirstW(snapshot.Get(), &entry))
    {
        KVTRACE(Level::Failure,
                u"*** CEnumProcess::CreateProcessList() - CKernel32Lib::Process32First() no entry found.");
        return kFailed;
    }
    try
    {
        do
        {
            if (!NeedToSkipProcess(entry) && FAILED(AddToList(list, entry, include16BitTasks, fullPaths)))
                KVTRACE(Level::Failure, u"*** CEnumProcess::CreateProcessList() - AddToList() fail [%s].",
                        entry.szExeFile);
        } while (::Process32NextW(snapshot.Get(), &entry));
    }
    catch (const std::bad_alloc&)
    {
        KVTRACE(Level::Failure, u"*** CEnumProcess::CreateProcessList() - no memory for the list. [0x%08x]",
                kNoMemory);
        return kNoMemory;
    }
    KVTRACE(Level::Fine, u"[Leave] CEnumProcess::CreateProcessList()... [0x%08x]", kSuccess);
    return kSuccess;
}

HRESULT CEnumProcess::AddToList(std::vector<ProcessInfo>& list, const PROCESSENTRY32W& entry,
                                bool include16BitTasks, bool fullPaths)
{
    ProcessInfo info;
    info.dwProcessId = entry.th32ProcessID;
    info.dwParentProcessId = entry.th32ParentProcessID;
    info.strName = entry.szExeFile;
    if (fullPaths)
    {
        std::u16string path;
        if (FAILED(RX::Process::GetProcessImagePath(entry.th32ProcessID, path)))
        {
            KVTRACE(Level::Failure,
                    u"*** CEnumProcess::AddToList() - RX::Process::GetProcessImagePath() fail. [%u][%s].",
                    entry.th32ProcessID, entry.szExeFile);
            return kFailed;
        }
        info.strImagePath = NormalizeImagePath(path);
        KVTRACE(Level::Fine, u"CEnumProcess::AddToList() [%u][%s][%s]", entry.th32ProcessID, entry.szExeFile,
                info.strImagePath.c_str());
    }
    list.push_back(info);

    if (!include16BitTasks || !KvCommon::String::IsEqual(info.strName, u"NTVDM.EXE", true))
        return kSuccess;
    if (!m_VdmDbgLib.IsInitialized() && !m_VdmDbgLib.Initialize(VdmDbgPath()))
    {
        KVTRACE(Level::Failure, u"*** CEnumProcess::AddToList() - CVdmDbgLib::Initialize() failed.");
        return kFailed;
    }
    const size_t before = list.size();
    const INT reported = m_VdmDbgLib.m_pfnVDMEnumTaskWOWEx(entry.th32ProcessID, &CEnumProcess::Enum16,
                                                           reinterpret_cast<LPARAM>(&list));
    const auto added = static_cast<INT>(list.size() - before);
    if (reported != added)
    {
        KVTRACE(Level::Failure,
                u"*** CEnumProcess::AddToList() - size does not match. actual [%d], expect [%d]", added,
                reported);
        return kFailed;
    }
    return kSuccess;
}

BOOL CEnumProcess::Enum16(DWORD, WORD, WORD, PSTR moduleName, PSTR fileName, LPARAM userDefined)
{
    auto* list = reinterpret_cast<std::vector<ProcessInfo>*>(userDefined);
    if (!list)
    {
        KVTRACE(Level::Failure, u"*** CEnumProcess::Enum16() - lpUserDefined NULL.");
        return TRUE;
    }
    try
    {
        ProcessInfo task;
        task.strName = FromAnsi(moduleName);
        task.strImagePath = FromAnsi(fileName);
        task.b16BitTask = true;
        list->push_back(task);
    }
    catch (const std::bad_alloc&)
    {
        return TRUE; // the count no longer matches: the caller reports the failure
    }
    return FALSE;
}
