// kvlwfins.exe, kvwfpins.exe, jxdi.exe: the firewall's driver-install programs, one program
// under three names.
//   -i "<INF path>" <key> <value name>   registers the INF's driver ("kvlwf.inf": "kvlwf",
//       "kvwfp.inf": "kvwfp", "kv_cfw.inf": "KvCfw") as a protected kernel driver, keeping
//       an existing "Parameters" key, copies the INF to %windir%\INF\oem<N>.inf and records
//       "oem<N>.inf" as the REG_SZ <value name> of HKLM <key>
//   -u <driver or INF path> <key> <value name>   deletes the driver service with its registry
//       subtree, its OEM copy and the recorded value; 0xE0000005 when the service's DACL
//       denies DELETE
//   -S   deletes the OEM copies of the program's own INF (in its folder)
// A failure exits with 0xE0000000 and the Windows error. The settings InstallExitCodes,
// UninstallExitCodes and DeleteInfExitCodes (REG_MULTI_SZ of hex codes) of
// HKLM\Software\WinSim\Standins\<program file name> script the exit codes: each run takes the
// first code of its queue; a code with the top bit set replaces the work, any other is the
// exit code after work that succeeded. UninstallDelaySeconds (REG_DWORD) makes each -u wait
// that long before it acts (a slow uninstall, for a run killed while it waits). Each run journals its command line, the result of
// waiting 0 ms for the mutex "Global\RX_MUTEXNAME_SERVICE_SECURITY_KVPFW" and its exit code.
#include "behaviour_lists.h"
#include "protected_service.h"
#include "text.h"

#include <winsim/unique_handle.h>

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr DWORD kFailure = 0xE0000000;
constexpr char16_t kMutexName[] = u"Global\\RX_MUTEXNAME_SERVICE_SECURITY_KVPFW";

struct Driver
{
    const char16_t* stem; // the INF file name without ".inf", and the driver argument of -u
    const char16_t* service;
    const char16_t* program; // the program that installs it
};
constexpr Driver kDrivers[] = {
    {u"kvlwf", u"kvlwf", u"kvlwfins.exe"}, {u"kvwfp", u"kvwfp", u"kvwfpins.exe"}, {u"kv_cfw", u"KvCfw", u"jxdi.exe"}};

DWORD Failure(DWORD error)
{
    return kFailure | (error & 0xFFFF);
}

std::u16string FileName(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string Folder(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

bool Same(const std::u16string& a, const char16_t* b)
{
    return ::_wcsicmp(a.c_str(), b) == 0;
}

// The driver an INF path or a driver argument names.
const Driver* FindDriver(const std::u16string& argument)
{
    std::u16string stem = FileName(argument);
    if (stem.size() > 4 && Same(stem.substr(stem.size() - 4), u".inf"))
        stem.resize(stem.size() - 4);
    for (const Driver& driver : kDrivers)
        if (Same(stem, driver.stem))
            return &driver;
    return nullptr;
}

std::u16string ModulePath()
{
    std::u16string path(1024, u'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::u16string WindowsFolder()
{
    std::u16string folder(MAX_PATH, u'\0');
    folder.resize(::GetWindowsDirectoryW(folder.data(), MAX_PATH));
    return folder;
}

std::u16string InfFolder()
{
    return WindowsFolder() + u"\\INF\\";
}

// The whole content of a file; nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::u16string& path)
{
    winsim::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return std::nullopt;
    std::string content;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    return content;
}

DWORD WriteNewFile(const std::u16string& path, const std::string& content)
{
    winsim::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    if (!file)
        return ::GetLastError();
    DWORD written = 0;
    return ::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr)
               ? ERROR_SUCCESS
               : ::GetLastError();
}

// Copies the INF to the first free oem<N>.inf and gives that name.
DWORD CopyToOemInf(const std::string& content, std::u16string& oemName)
{
    const std::u16string folder = InfFolder();
    ::CreateDirectoryW(WindowsFolder().c_str(), nullptr); // a fresh machine has neither yet
    ::CreateDirectoryW(folder.c_str(), nullptr);
    for (int n = 0; n < 1000; ++n)
    {
        oemName = u"oem";
        for (char digit : std::to_string(n))
            oemName += static_cast<char16_t>(digit);
        oemName += u".inf";
        const DWORD error = WriteNewFile(folder + oemName, content);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return error;
    }
    return ERROR_FILE_EXISTS;
}

DWORD StoreText(const std::u16string& key, const std::u16string& name, const std::u16string& value)
{
    winsim::UniqueKey opened;
    const LSTATUS status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                             opened.Out(), nullptr);
    if (status != ERROR_SUCCESS)
        return static_cast<DWORD>(status);
    return static_cast<DWORD>(::RegSetValueExW(opened.Get(), name.c_str(), 0, REG_SZ,
                                               reinterpret_cast<const BYTE*>(value.c_str()),
                                               static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))));
}

// The recorded text, removed from the key; empty when there is none.
std::u16string TakeText(const std::u16string& key, const std::u16string& name)
{
    winsim::UniqueKey opened;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, opened.Out()) !=
        ERROR_SUCCESS)
        return {};
    std::u16string value(MAX_PATH, u'\0');
    DWORD type = 0, size = static_cast<DWORD>(value.size() * sizeof(char16_t));
    if (::RegQueryValueExW(opened.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                           &size) == ERROR_SUCCESS &&
        type == REG_SZ)
        value.resize(std::char_traits<char16_t>::length(value.c_str()));
    else
        value.clear();
    ::RegDeleteValueW(opened.Get(), name.c_str());
    return value;
}

// Registers the driver, or refreshes an existing one, and protects it.
DWORD RegisterDriver(const Driver& driver)
{
    winsim::UniqueScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager)
        return ::GetLastError();
    const std::u16string image = std::u16string(u"System32\\drivers\\") + driver.service + u".sys";
    winsim::UniqueScHandle service(::CreateServiceW(manager.Get(), driver.service, driver.service, WRITE_DAC, SERVICE_KERNEL_DRIVER,
                                      SERVICE_SYSTEM_START, SERVICE_ERROR_NORMAL, image.c_str(), nullptr, nullptr,
                                      nullptr, nullptr, nullptr));
    if (!service && ::GetLastError() == ERROR_SERVICE_EXISTS)
    {
        winsim::UniqueScHandle existing(::OpenServiceW(manager.Get(), driver.service, SERVICE_CHANGE_CONFIG | WRITE_DAC));
        if (!existing || !::ChangeServiceConfigW(existing.Get(), SERVICE_KERNEL_DRIVER, SERVICE_SYSTEM_START,
                                                 SERVICE_ERROR_NORMAL, image.c_str(), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, driver.service))
            return ::GetLastError();
        return standin::ProtectService(existing.Get());
    }
    if (!service)
        return ::GetLastError();
    return standin::ProtectService(service.Get());
}

DWORD Install(const std::vector<std::u16string>& args)
{
    if (args.size() != 4)
        return Failure(ERROR_INVALID_PARAMETER);
    const Driver* driver = FindDriver(args[1]);
    if (!driver)
        return Failure(ERROR_INVALID_PARAMETER);
    const auto content = ReadFile(args[1]);
    if (!content)
        return Failure(::GetLastError());
    if (const DWORD error = RegisterDriver(*driver))
        return Failure(error);
    std::u16string oemName;
    if (const DWORD error = CopyToOemInf(*content, oemName))
        return Failure(error);
    if (const DWORD error = StoreText(args[2], args[3], oemName))
        return Failure(error);
    return ERROR_SUCCESS;
}

DWORD Uninstall(const std::vector<std::u16string>& args)
{
    if (args.size() != 4)
        return Failure(ERROR_INVALID_PARAMETER);
    const Driver* driver = FindDriver(args[1]);
    if (!driver)
        return Failure(ERROR_INVALID_PARAMETER);
    {
        winsim::UniqueScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
        if (!manager)
            return Failure(::GetLastError());
        winsim::UniqueScHandle service(::OpenServiceW(manager.Get(), driver->service, DELETE));
        if (!service && ::GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST)
            return Failure(::GetLastError());
        if (service && !::DeleteService(service.Get()))
            return Failure(::GetLastError());
    } // the service and its key go with the last handle
    const std::u16string oemName = TakeText(args[2], args[3]);
    if (!oemName.empty())
        ::DeleteFileW((InfFolder() + FileName(oemName)).c_str());
    return ERROR_SUCCESS;
}

// Deletes every OEM copy whose content is that of the program's own INF.
DWORD DeleteOemCopies(const std::u16string& program)
{
    const Driver* own = nullptr;
    for (const Driver& driver : kDrivers)
        if (Same(program, driver.program))
            own = &driver;
    if (!own)
        return Failure(ERROR_INVALID_PARAMETER);
    const auto content = ReadFile(Folder(ModulePath()) + own->stem + u".inf");
    if (!content)
        return Failure(::GetLastError());
    const std::u16string folder = InfFolder();
    WIN32_FIND_DATAW found{};
    std::vector<std::u16string> copies;
    {
        winsim::UniqueFindHandle search(::FindFirstFileW((folder + u"oem*.inf").c_str(), &found));
        if (!search)
            return ERROR_SUCCESS;
        do
        {
            if (ReadFile(folder + found.cFileName) == content)
                copies.push_back(folder + found.cFileName);
        } while (::FindNextFileW(search.Get(), &found));
    }
    for (const auto& copy : copies)
        ::DeleteFileW(copy.c_str());
    return ERROR_SUCCESS;
}

// The next scripted exit code of the queue, if any.
std::optional<DWORD> Scripted(const standin::Behaviour& behaviour, const char16_t* queue)
{
    const auto text = standin::TakeFirst(behaviour, queue);
    if (!text)
        return std::nullopt;
    try
    {
        return static_cast<DWORD>(std::stoul(standin::Narrow(*text), nullptr, 0));
    }
    catch (...)
    {
        behaviour.Journal("bad scripted exit code " + standin::Narrow(*text));
        return std::nullopt;
    }
}

// Whether the action mutex could be taken at once: the wait's result (0, 128 or 258).
DWORD ProbeMutex()
{
    winsim::UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, kMutexName));
    if (!mutex)
        return ::GetLastError();
    const DWORD waited = ::WaitForSingleObject(mutex.Get(), 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        ::ReleaseMutex(mutex.Get());
    return waited;
}

std::string Hex(DWORD code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return text;
}
} // namespace

int wmain(int argc, WCHAR** argv)
{
    const std::u16string program = FileName(ModulePath());
    const standin::Behaviour behaviour(standin::Narrow(program));
    std::vector<std::u16string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i]);
    const DWORD mutex = ProbeMutex();

    const std::u16string action = args.size() > 1 ? args[1] : std::u16string();
    const char16_t* queue = Same(action, u"-i")   ? u"InstallExitCodes"
                            : Same(action, u"-u") ? u"UninstallExitCodes"
                            : Same(action, u"-S") ? u"DeleteInfExitCodes"
                                                  : nullptr;
    DWORD exitCode = Failure(ERROR_INVALID_PARAMETER);
    if (queue)
    {
        const auto scripted = Scripted(behaviour, queue);
        if (scripted && (*scripted & 0x80000000))
            exitCode = *scripted;
        else
        {
            std::vector<std::u16string> rest(args.begin() + 1, args.end());
            if (Same(action, u"-u"))
                ::Sleep(behaviour.Dword(u"UninstallDelaySeconds") * 1000);
            exitCode = Same(action, u"-i")   ? Install(rest)
                       : Same(action, u"-u") ? Uninstall(rest)
                                             : DeleteOemCopies(program);
            if (exitCode == ERROR_SUCCESS && scripted)
                exitCode = *scripted;
        }
    }
    behaviour.Journal("ran " + standin::Narrow(::GetCommandLineW()) + "; mutex " + std::to_string(mutex) + "; exit " +
                      Hex(exitCode));
    return static_cast<int>(exitCode);
}
