// One connection to the service control manager and one opened service: connect, open a
// service by name, query its status, start it, wait until it reaches a state, read its
// configuration, close. Every operation but IsRunning returns bool and reports a Windows
// error through its last parameter (0 on success): 6 when not connected (or no service is
// open), 5010 for a second Connect or Open and for CloseService without a service, 160 for a
// bad mode or an empty name, 1460 when a wait runs out. Nothing is logged or thrown here.
#pragma once

#include <windows.h>

#include <string>

namespace KvCommon::Service
{
// Connection modes: the access asked of the manager.
enum ConnectMode
{
    kConnectRead = 0,    // GENERIC_READ
    kConnectExecute = 1, // GENERIC_EXECUTE
    kConnectAll = 2,     // SC_MANAGER_ALL_ACCESS
};

class Base
{
public:
    Base() = default;
    virtual ~Base();
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    bool Connect(int& mode, DWORD* error = nullptr);
    bool Disconnect(DWORD* error = nullptr);
    bool Open(const std::u16string& name, DWORD& access, DWORD* error = nullptr);
    // A null name counts as empty.
    bool Open(const WCHAR* name, DWORD& access, DWORD* error = nullptr);
    bool CloseService(DWORD* error = nullptr);

    // The record is zeroed first.
    bool QueryStatus(SERVICE_STATUS& status, DWORD* error = nullptr);
    bool Start(DWORD& argc, const WCHAR** argv, DWORD* error = nullptr);
    // Queries at most `attempts` times, sleeping `pause` ms after each query that did not
    // find `state`; the first query is made at once. The last status goes to `status` (may be
    // null) when it has the state; 1460 otherwise, also for zero attempts.
    bool WaitForStatus(DWORD& state, DWORD& attempts, DWORD& pause, SERVICE_STATUS* status, DWORD* error = nullptr);
    // The configuration; `dependencies` is the first name of the service's dependency list.
    bool QueryConfig(DWORD& type, DWORD& start, DWORD& errorControl, std::u16string& imagePath,
                     std::u16string& group, DWORD& tagId, std::u16string& dependencies, std::u16string& startName,
                     std::u16string& displayName, DWORD* error = nullptr);

    static bool IsRunning(const SERVICE_STATUS& status) { return status.dwCurrentState == SERVICE_RUNNING; }

private:
    bool Ready(DWORD* error) const;

    SC_HANDLE m_hManager = nullptr;
    SC_HANDLE m_hService = nullptr;
};

// The status of the named service in one call (connects in mode 0, opens it with
// SERVICE_QUERY_STATUS, queries, closes and disconnects).
bool QueryStatus(const std::u16string& name, SERVICE_STATUS& status, DWORD* error = nullptr);
// Whether the named service can be opened for SERVICE_QUERY_STATUS: false with 1060 when no
// such service exists, with another code (5, for example) when the question stays open.
bool Exist(const std::u16string& name, DWORD* error = nullptr);
// Whether the named service exists and stays: false with 1060 when no such service exists,
// with 1072 when it is marked for deletion (its key goes with it once it has stopped and its
// last handle is closed), with another code when the question stays open.
bool ExistAndStays(const std::u16string& name, DWORD* error = nullptr);
} // namespace KvCommon::Service
