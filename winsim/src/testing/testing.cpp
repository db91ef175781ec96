// The tests' face of the machine (winsim/testing.h), over the stores it sets and reads.
#include <winsim/testing.h>

#include "core/handles.h"
#include "core/machine.h"
#include "core/machine_init.h"
#include "core/paths.h"
#include "eventlog/event_table.h"
#include "ntdll/case_sensitivity.h"
#include "process/spawn.h"
#include "security/account_store.h"
#include "security/token.h"
#include "services/config_store.h"
#include "services/status_store.h"
#include "sysinfo/version_profile.h"

#include <winsim/unique_handle.h>

#include <windows.h>

namespace winsim::testing
{
void InitMachine()
{
    init::RunAll(init::Options());
}

bool SetOsProfile(std::string_view name)
{
    const auto* profile = sysinfo::FindProfile(name);
    if (profile)
        sysinfo::WriteMachineVersion(*profile);
    return profile != nullptr;
}

std::vector<EventRow> EventRows()
{
    return eventlog::ReadAll();
}

void SetServiceState(std::u16string_view service, DWORD state)
{
    auto status = services::ReadStatus(service);
    status.state = state;
    services::WriteStatus(service, status);
}

bool SetServiceStart(std::u16string_view service, DWORD start)
{
    auto config = services::ReadConfig(service);
    if (!config)
        return false;
    config->start = start;
    services::WriteConfig(*config);
    return true;
}

void RemoveService(std::u16string_view service)
{
    services::RemoveService(service);
}

void MakeAccounts(const std::u16string& firstUser, bool admin)
{
    security::InitializeAccounts(firstUser, admin);
}

namespace
{
// The strings as one REG_MULTI_SZ.
std::u16string Multi(const std::vector<std::u16string>& items)
{
    std::u16string joined;
    for (const auto& item : items)
        joined += item + u'\0';
    return joined + u'\0';
}

void SetValue(HKEY key, const char16_t* name, DWORD type, const std::u16string& data, size_t characters)
{
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(characters * sizeof(char16_t)));
}
} // namespace

void MakeAccount(const std::u16string& name, const std::u16string& sid, const std::vector<std::u16string>& groups,
                 const std::vector<std::u16string>& denyOnlyGroups)
{
    security::SystemScope system;
    UniqueKey key;
    const std::u16string path = u"Software\\WinSim\\Users\\" + name;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
    SetValue(key.Get(), u"Sid", REG_SZ, sid, sid.size() + 1);
    const std::u16string g = Multi(groups), d = Multi(denyOnlyGroups);
    SetValue(key.Get(), u"Groups", REG_MULTI_SZ, g, g.size());
    if (!denyOnlyGroups.empty())
        SetValue(key.Get(), u"DenyOnlyGroups", REG_MULTI_SZ, d, d.size());
}

void SetAccountText(const std::u16string& user, const std::u16string& name, const std::u16string& value)
{
    security::SystemScope system;
    UniqueKey key;
    const std::u16string path = u"Software\\WinSim\\Users\\" + user;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Out(), nullptr);
    SetValue(key.Get(), name.c_str(), REG_SZ, value, value.size() + 1);
}

HANDLE NewUserToken(const std::u16string& user, DWORD session)
{
    return handles::Insert(security::BuildToken(user, session), TOKEN_ALL_ACCESS);
}

DWORD StartAsUser(const std::u16string& user, const std::u16string& commandLine, HANDLE& process, DWORD& pid)
{
    process::SpawnRequest request;
    request.commandLine = commandLine;
    request.userName = user;
    process::Spawned spawned;
    const DWORD error = process::Spawn(request, spawned);
    process = spawned.process;
    pid = spawned.pid;
    return error;
}

bool HostPath(std::u16string_view machinePath, std::filesystem::path& host, DWORD& error)
{
    return paths::ToHost(machinePath, host, error);
}

void SetCaseSensitive(std::u16string_view folder, bool caseSensitive)
{
    ntdll::SetCaseSensitive(folder, caseSensitive);
}

sqlite3* MachineDatabase()
{
    return machine::Db();
}

struct WriteBatch::Transaction : machine::Transaction
{
};

WriteBatch::WriteBatch() : m_transaction(new Transaction)
{
}

WriteBatch::~WriteBatch()
{
    delete m_transaction;
}

void WriteBatch::Commit()
{
    m_transaction->Commit();
}
} // namespace winsim::testing
