#include "sc_text.h"

#include "core/text.h"

#include <cstdio>
#include <vector>

namespace winsim::tool::sc
{
namespace
{
std::string Hex(DWORD value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%x", value);
    return buffer;
}

template <class Table> std::optional<DWORD> Lookup(const Table& table, const std::string& word)
{
    for (const auto& [name, value] : table)
        if (text::EqualNoCase(std::string_view(name), std::string_view(word)))
            return value;
    return std::nullopt;
}

const std::vector<std::pair<const char*, DWORD>> kTypeOptions = {
    {"own", SERVICE_WIN32_OWN_PROCESS},     {"share", SERVICE_WIN32_SHARE_PROCESS},
    {"kernel", SERVICE_KERNEL_DRIVER},      {"filesys", SERVICE_FILE_SYSTEM_DRIVER},
    {"rec", SERVICE_RECOGNIZER_DRIVER},     {"interact", SERVICE_INTERACTIVE_PROCESS},
};
const std::vector<std::pair<const char*, DWORD>> kStartOptions = {
    {"boot", SERVICE_BOOT_START}, {"system", SERVICE_SYSTEM_START},     {"auto", SERVICE_AUTO_START},
    {"demand", SERVICE_DEMAND_START}, {"disabled", SERVICE_DISABLED},
};
const std::vector<std::pair<const char*, DWORD>> kErrorOptions = {
    {"normal", SERVICE_ERROR_NORMAL}, {"severe", SERVICE_ERROR_SEVERE},
    {"critical", SERVICE_ERROR_CRITICAL}, {"ignore", SERVICE_ERROR_IGNORE},
};
} // namespace

std::string TypeText(DWORD type)
{
    std::string names;
    switch (type & ~SERVICE_INTERACTIVE_PROCESS)
    {
    case SERVICE_KERNEL_DRIVER: names = "KERNEL_DRIVER"; break;
    case SERVICE_FILE_SYSTEM_DRIVER: names = "FILE_SYSTEM_DRIVER"; break;
    case SERVICE_RECOGNIZER_DRIVER: names = "RECOGNIZER_DRIVER"; break;
    case SERVICE_WIN32_OWN_PROCESS: names = "WIN32_OWN_PROCESS"; break;
    case SERVICE_WIN32_SHARE_PROCESS: names = "WIN32_SHARE_PROCESS"; break;
    default: names = "UNKNOWN"; break;
    }
    if (type & SERVICE_INTERACTIVE_PROCESS)
        names += " (interactive)";
    return Hex(type) + "  " + names;
}

std::string StartText(DWORD start)
{
    static const char* names[] = {"BOOT_START", "SYSTEM_START", "AUTO_START", "DEMAND_START", "DISABLED"};
    return std::to_string(start) + "   " + (start <= SERVICE_DISABLED ? names[start] : "UNKNOWN");
}

std::string ErrorControlText(DWORD errorControl)
{
    static const char* names[] = {"IGNORE", "NORMAL", "SEVERE", "CRITICAL"};
    return std::to_string(errorControl) + "   " + (errorControl <= SERVICE_ERROR_CRITICAL ? names[errorControl] : "UNKNOWN");
}

std::string StateText(DWORD state)
{
    static const char* names[] = {"STOPPED", "START_PENDING", "STOP_PENDING", "RUNNING",
                                  "CONTINUE_PENDING", "PAUSE_PENDING", "PAUSED"};
    return std::to_string(state) + "  " + (state >= 1 && state <= 7 ? names[state - 1] : "UNKNOWN");
}

std::string ControlsText(DWORD accepted)
{
    return std::string("(") + (accepted & SERVICE_ACCEPT_STOP ? "STOPPABLE" : "NOT_STOPPABLE") + ", " +
           (accepted & SERVICE_ACCEPT_PAUSE_CONTINUE ? "PAUSABLE" : "NOT_PAUSABLE") + ", " +
           (accepted & SERVICE_ACCEPT_SHUTDOWN ? "ACCEPTS_SHUTDOWN" : "IGNORES_SHUTDOWN") + ")";
}

std::optional<DWORD> TypeOption(const std::string& word)
{
    return Lookup(kTypeOptions, word);
}

std::optional<DWORD> StartOption(const std::string& word)
{
    return Lookup(kStartOptions, word);
}

std::optional<DWORD> ErrorOption(const std::string& word)
{
    return Lookup(kErrorOptions, word);
}
} // namespace winsim::tool::sc
