// Starting a command line and waiting for its exit code.
#include "KvComn_Process.h"

#include <vector>

namespace KvCommon::Process
{
namespace
{
void SetError(DWORD* error, DWORD value)
{
    if (error)
        *error = value;
}
} // namespace

bool InvokeProcessSynch(const AccessControl::SecurityAttributes& processAttributes,
                        const std::u16string& commandLine, const std::u16string& workingFolder, bool wait,
                        bool pumpMessages, const bool* showWindow, DWORD timeout, DWORD* exitCode,
                        DWORD* error)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    DWORD flags = CREATE_NEW_PROCESS_GROUP;
    if (showWindow)
    {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = *showWindow ? SW_SHOW : SW_HIDE;
        if (!*showWindow)
            flags |= CREATE_NO_WINDOW;
    }
    // CreateProcessW may write into the command line: it gets a copy of its own.
    std::vector<WCHAR> line(commandLine.begin(), commandLine.end());
    line.push_back(u'\0');
    AccessControl::SecurityAttributes threadAttributes(AccessControl::ObjectType::Default, false);
    PROCESS_INFORMATION process{};
    // CreateProcessW reads the attributes without changing them.
    auto* processSecurity = const_cast<AccessControl::SecurityAttributes*>(&processAttributes);
    if (!::CreateProcessW(nullptr, line.data(), processSecurity, &threadAttributes, FALSE, flags, nullptr,
                          workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process))
    {
        SetError(error, ::GetLastError());
        return false;
    }
    bool result = true;
    DWORD failure = ERROR_SUCCESS;
    if (wait)
    {
        const DWORD waited = pumpMessages ? MsgWaitForSingleObject(process.hProcess, timeout)
                                          : ::WaitForSingleObject(process.hProcess, timeout);
        if (waited == WAIT_OBJECT_0)
        {
            if (exitCode && !::GetExitCodeProcess(process.hProcess, exitCode))
            {
                failure = ::GetLastError();
                result = false;
            }
        }
        else
        {
            // A process that outlives the time-out keeps running.
            failure = waited == WAIT_TIMEOUT ? WAIT_TIMEOUT : ::GetLastError();
            result = false;
        }
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    SetError(error, result ? ERROR_SUCCESS : failure);
    return result;
}

bool InvokeProcessSynchForConsole(const AccessControl::SecurityAttributes& processAttributes,
                                  const std::u16string& commandLine, const bool* showWindow, DWORD* exitCode,
                                  DWORD timeout, DWORD* error)
{
    return InvokeProcessSynch(processAttributes, commandLine, std::u16string(), true, false, showWindow,
                              timeout, exitCode, error);
}
} // namespace KvCommon::Process
