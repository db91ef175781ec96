// The machine's processes through a tool-help snapshot, optionally with each one's full image
// path and with the 16-bit tasks that run inside NTVDM.
#pragma once

#include "KvComn_Library.h"

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

namespace RX::Process
{
// One entry of the process list: a process, or a 16-bit task of an NTVDM process (process id
// 0, its module name and file name).
struct ProcessInfo
{
    DWORD dwProcessId = 0;
    DWORD dwParentProcessId = 0;
    std::u16string strName;      // the executable's file name, or the task's module name
    std::u16string strImagePath; // the full path when asked for, or the task's file name
    bool b16BitTask = false;
};

// Appends the machine's processes to the list.
HRESULT CreateProcessList(std::vector<ProcessInfo>& list, bool include16BitTasks, bool fullPaths);
// The full image path of a process, read through psapi.
HRESULT GetProcessImagePath(DWORD processId, std::u16string& imagePath);
} // namespace RX::Process

// The image path in Win32 form: "\??\" dropped, "\SystemRoot\" (any case) replaced by the
// system root folder.
std::u16string NormalizeImagePath(const std::u16string& imagePath);

// The NTVDM debugging library "vdmdbg.dll", bound at run time (absent on x64 Windows).
class CVdmDbgLib : public KvCommon::Library::Wrapper
{
public:
    // The callback of VDMEnumTaskWOWEx: thread id, module handle, task handle, module name,
    // file name (ANSI), caller's value; non-zero stops the walk.
    using TaskEnumProcEx = BOOL (*)(DWORD, WORD, WORD, PSTR, PSTR, LPARAM);
    using VDMEnumTaskWOWExProc = INT (*)(DWORD, TaskEnumProcEx, LPARAM);

    CVdmDbgLib() { Bind(false, nullptr); }
    ~CVdmDbgLib() override { UnInitializeLibrary(); }

    bool Initialize(const std::u16string& path, DWORD* error = nullptr)
    {
        return InitializeLibrary(path.c_str(), false, error);
    }
    bool Uninitialize(DWORD* error = nullptr) { return UnInitializeLibrary(error); }
    bool Bind(bool bind, DWORD* error) override
    {
        return BindExports(bind, {{"VDMEnumTaskWOWEx", m_pfnVDMEnumTaskWOWEx}}, error);
    }

    VDMEnumTaskWOWExProc m_pfnVDMEnumTaskWOWEx = nullptr;
};

class CEnumProcess
{
public:
    CEnumProcess() = default;
    virtual ~CEnumProcess() { Uninitialize(); }
    CEnumProcess(const CEnumProcess&) = delete;
    CEnumProcess& operator=(const CEnumProcess&) = delete;

    HRESULT Initialize() { return 0x00040200; }
    // Unloads "vdmdbg.dll" when it is loaded.
    HRESULT Uninitialize();
    // Appends every process but "System" and "[System Process]"; a process that cannot be
    // added (its image path unreadable) is left out without failing the list.
    HRESULT CreateProcessList(std::vector<RX::Process::ProcessInfo>& list, bool include16BitTasks,
                              bool fullPaths);
    static bool NeedToSkipProcess(const PROCESSENTRY32W& entry);
    // The callback of the 16-bit task walk; the caller's value is the list.
    static BOOL Enum16(DWORD threadId, WORD module16, WORD task16, PSTR moduleName, PSTR fileName,
                       LPARAM list);

private:
    HRESULT AddToList(std::vector<RX::Process::ProcessInfo>& list, const PROCESSENTRY32W& entry,
                      bool include16BitTasks, bool fullPaths);

    CVdmDbgLib m_VdmDbgLib;
};
