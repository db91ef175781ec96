// What the tests of programs need of the machine beyond Win32 and winsim/machine.h: the
// machine's state set and read as a test arranges and checks it, without a program of its
// own (a fresh machine's setup, the Windows version it reports, a service's state or start
// type, users and their tokens, the host file behind a machine path, the event rows), and
// for the benchmarks the machine's own store. Each acts on the machine of the calling
// process, as the system; a failure of the machine's store throws, as the layer's own
// functions do.
#pragma once

#include <windef.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

#pragma GCC visibility push(default)

namespace winsim::testing
{
// Writes again what `winsim init` writes on a fresh machine, over what is there.
void InitMachine();
// Makes the machine report the Windows version profile `name` ("xp", "7", "10", ...); false
// when there is no such profile.
bool SetOsProfile(std::string_view name);

// One event of the machine's event logs.
struct EventRow
{
    long long id = 0;
    std::string time; // ISO 8601, UTC
    unsigned long pid = 0;
    std::string log;    // "Application", "System", ...
    std::string source; // the registered event source
    int type = 0;       // EVENTLOG_ERROR_TYPE, ...
    int category = 0;
    unsigned long eventId = 0;
    std::string userSid; // SDDL form; empty for none
    std::vector<std::string> strings;
    std::string data; // raw binary data
};
// Every event in the order written.
std::vector<EventRow> EventRows();

// The service's state as the manager reports it, set without its program (a service that
// is not there gets a status all the same).
void SetServiceState(std::u16string_view service, DWORD state);
// The service's start type (SERVICE_AUTO_START, ...); false when there is no such service.
bool SetServiceStart(std::u16string_view service, DWORD start);
// Removes the service with its key at once, as no uninstall would: a machine without it.
void RemoveService(std::u16string_view service);

// Makes the machine's accounts anew: the built-in ones and `firstUser` (an administrator when
// `admin`), the user the machine's processes run as.
void MakeAccounts(const std::u16string& firstUser, bool admin);
// Adds or replaces the account `name` with its SID and groups (and groups it holds only for
// denials).
void MakeAccount(const std::u16string& name, const std::u16string& sid, const std::vector<std::u16string>& groups,
                 const std::vector<std::u16string>& denyOnlyGroups = {});
// Sets a text value of the account `user` ("FullName", "Comment", ...).
void SetAccountText(const std::u16string& user, const std::u16string& name, const std::u16string& value);
// A new primary token of the user in the session, with every right, for the caller to close.
HANDLE NewUserToken(const std::u16string& user, DWORD session);
// Starts the command line as the user, in the caller's session: ERROR_SUCCESS with the new
// process's handle (every right, for the caller to close) and id, else CreateProcessW's error.
DWORD StartAsUser(const std::u16string& user, const std::u16string& commandLine, HANDLE& process, DWORD& pid);

// The host path behind a machine path ("C:\\Tests\\probe.exe"); false, with the Windows error,
// when the path names no place of the machine.
bool HostPath(std::u16string_view machinePath, std::filesystem::path& host, DWORD& error);
// Marks a folder of the machine as case-sensitive or not.
void SetCaseSensitive(std::u16string_view folder, bool caseSensitive);

// The calling thread's connection to the machine's database, for a benchmark's baseline of
// plain SQL against the machine's own tables.
sqlite3* MachineDatabase();
// One write transaction around the machine calls of the scope (a benchmark's fixture made
// at once), rolled back unless committed.
class WriteBatch
{
public:
    WriteBatch();
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;
    void Commit();

private:
    struct Transaction;
    Transaction* m_transaction;
};
} // namespace winsim::testing

#pragma GCC visibility pop
