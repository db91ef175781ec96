#include "engine_exclusions.h"

#include <winsim/unique_handle.h>

#include <string>
#include <utility>
#include <vector>

namespace standin
{
namespace
{
// Whether the process has ended: no process has the id, or the one that has it has an exit
// code. A process the caller may not open runs.
bool Ended(DWORD processId)
{
    winsim::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    return ::GetExitCodeProcess(process.Get(), &code) && code != STILL_ACTIVE;
}
} // namespace

std::u16string ExclusionName(DWORD processId)
{
    std::u16string text;
    do
    {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + processId % 10));
        processId /= 10;
    } while (processId);
    return text;
}

void DropEndedExclusions(HKEY list, const Behaviour& journal)
{
    std::vector<std::pair<std::u16string, DWORD>> ended;
    for (DWORD index = 0;; ++index)
    {
        char16_t name[32];
        DWORD length = 32, type = 0, processId = 0, size = sizeof processId;
        const LONG result =
            ::RegEnumValueW(list, index, name, &length, nullptr, &type, reinterpret_cast<BYTE*>(&processId), &size);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        if (type == REG_DWORD && size == sizeof processId && name == ExclusionName(processId) && Ended(processId))
            ended.emplace_back(name, processId);
    }
    for (const auto& [name, processId] : ended)
        if (::RegDeleteValueW(list, name.c_str()) == ERROR_SUCCESS)
            journal.Journal("exclusion of ended process " + std::to_string(processId) + " dropped");
}

void DropEndedExclusions(const Behaviour& journal)
{
    winsim::UniqueKey list;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEngineExceptionList, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, list.Out()) ==
        ERROR_SUCCESS)
        DropEndedExclusions(list.Get(), journal);
}
} // namespace standin
