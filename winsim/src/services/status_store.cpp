#include "services/status_store.h"

#include "core/machine.h"
#include "core/text.h"

#include <winerror.h>

#include <vector>

WINSIM_MACHINE_SCHEMA("CREATE TABLE IF NOT EXISTS service_status("
                      " upper TEXT PRIMARY KEY,"
                      " state INTEGER NOT NULL,"
                      " controls INTEGER NOT NULL,"
                      " win32_exit INTEGER NOT NULL,"
                      " service_exit INTEGER NOT NULL,"
                      " check_point INTEGER NOT NULL,"
                      " wait_hint INTEGER NOT NULL,"
                      " pid INTEGER NOT NULL,"
                      " process_start INTEGER NOT NULL,"
                      " connected INTEGER NOT NULL,"
                      " arguments TEXT NOT NULL DEFAULT '');"
                      "CREATE TABLE IF NOT EXISTS service_control("
                      " upper TEXT PRIMARY KEY,"
                      " sequence INTEGER NOT NULL,"
                      " code INTEGER NOT NULL,"
                      " answered INTEGER NOT NULL,"
                      " result INTEGER NOT NULL);"
                      "CREATE TABLE IF NOT EXISTS service_handle("
                      " upper TEXT NOT NULL,"
                      " pid INTEGER NOT NULL,"
                      " handle INTEGER NOT NULL,"
                      " PRIMARY KEY(upper, pid, handle));");

namespace winsim::services
{
namespace
{
using machine::Statement;

std::u16string Key(std::u16string_view name)
{
    return text::Upper(name);
}
} // namespace

Status ReadStatus(std::u16string_view name)
{
    Statement st("SELECT state, controls, win32_exit, service_exit, check_point, wait_hint, pid, process_start,"
                 " connected FROM service_status WHERE upper = ?");
    st.Bind(1, std::u16string_view(Key(name)));
    Status s;
    if (!st.Step())
        return s;
    s.state = static_cast<DWORD>(st.Int(0));
    s.controlsAccepted = static_cast<DWORD>(st.Int(1));
    s.win32ExitCode = static_cast<DWORD>(st.Int(2));
    s.serviceExitCode = static_cast<DWORD>(st.Int(3));
    s.checkPoint = static_cast<DWORD>(st.Int(4));
    s.waitHint = static_cast<DWORD>(st.Int(5));
    s.pid = static_cast<DWORD>(st.Int(6));
    s.processStart = static_cast<uint64_t>(st.Int(7));
    s.connected = st.Int(8) != 0;
    return s;
}

void WriteStatus(std::u16string_view name, const Status& s)
{
    Statement st("INSERT INTO service_status(upper, state, controls, win32_exit, service_exit, check_point,"
                 " wait_hint, pid, process_start, connected) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                 " ON CONFLICT(upper) DO UPDATE SET state = excluded.state, controls = excluded.controls,"
                 " win32_exit = excluded.win32_exit, service_exit = excluded.service_exit,"
                 " check_point = excluded.check_point, wait_hint = excluded.wait_hint, pid = excluded.pid,"
                 " process_start = excluded.process_start, connected = excluded.connected");
    st.Bind(1, std::u16string_view(Key(name)))
        .Bind(2, s.state)
        .Bind(3, s.controlsAccepted)
        .Bind(4, s.win32ExitCode)
        .Bind(5, s.serviceExitCode)
        .Bind(6, s.checkPoint)
        .Bind(7, s.waitHint)
        .Bind(8, s.pid)
        .Bind(9, static_cast<long long>(s.processStart))
        .Bind(10, s.connected ? 1 : 0);
    st.Step();
}

void ForgetStatus(std::u16string_view name)
{
    for (const char* sql : {"DELETE FROM service_status WHERE upper = ?", "DELETE FROM service_control WHERE upper = ?",
                            "DELETE FROM service_handle WHERE upper = ?"})
    {
        Statement st(sql);
        st.Bind(1, std::u16string_view(Key(name)));
        st.Step();
    }
}

std::vector<std::u16string> ActiveServices()
{
    Statement st("SELECT upper FROM service_status WHERE state <> 1");
    std::vector<std::u16string> names;
    while (st.Step())
        names.push_back(st.Text16(0));
    return names;
}

std::optional<std::u16string> ServiceOfProcess(DWORD pid)
{
    Statement st("SELECT upper FROM service_status WHERE pid = ? AND state <> 1");
    st.Bind(1, pid);
    if (!st.Step())
        return std::nullopt;
    return st.Text16(0);
}

std::u16string StartArguments(std::u16string_view name)
{
    Statement st("SELECT arguments FROM service_status WHERE upper = ?");
    st.Bind(1, std::u16string_view(Key(name)));
    return st.Step() ? st.Text16(0) : std::u16string();
}

void SetStartArguments(std::u16string_view name, std::u16string_view arguments)
{
    Statement st("UPDATE service_status SET arguments = ? WHERE upper = ?");
    st.Bind(1, arguments).Bind(2, std::u16string_view(Key(name)));
    st.Step();
}

int64_t PostControl(std::u16string_view name, DWORD code)
{
    Statement st("INSERT INTO service_control(upper, sequence, code, answered, result) VALUES(?, 1, ?, 0, 0)"
                 " ON CONFLICT(upper) DO UPDATE SET sequence = sequence + 1, code = excluded.code, answered = 0,"
                 " result = 0 RETURNING sequence");
    st.Bind(1, std::u16string_view(Key(name))).Bind(2, code);
    st.Step();
    int64_t sequence = st.Int(0);
    while (st.Step())
    {
    }
    return sequence;
}

std::optional<Control> PendingControl(std::u16string_view name)
{
    Statement st("SELECT sequence, code FROM service_control WHERE upper = ? AND answered = 0");
    st.Bind(1, std::u16string_view(Key(name)));
    if (!st.Step())
        return std::nullopt;
    return Control{st.Int(0), static_cast<DWORD>(st.Int(1))};
}

void AnswerControl(std::u16string_view name, int64_t sequence, DWORD result)
{
    Statement st("UPDATE service_control SET answered = 1, result = ? WHERE upper = ? AND sequence = ?");
    st.Bind(1, result).Bind(2, std::u16string_view(Key(name))).Bind(3, sequence);
    st.Step();
}

std::optional<DWORD> ControlAnswer(std::u16string_view name, int64_t sequence)
{
    Statement st("SELECT answered, result, sequence FROM service_control WHERE upper = ?");
    st.Bind(1, std::u16string_view(Key(name)));
    if (!st.Step() || st.Int(2) != sequence || st.Int(0) == 0)
        return std::nullopt;
    return static_cast<DWORD>(st.Int(1));
}

void DropPendingControl(std::u16string_view name)
{
    Statement st("UPDATE service_control SET answered = 1, result = ? WHERE upper = ? AND answered = 0");
    st.Bind(1, static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE)).Bind(2, std::u16string_view(Key(name)));
    st.Step();
}

void AddOpenHandle(std::u16string_view name, DWORD pid, uint64_t handleId)
{
    Statement st("INSERT OR IGNORE INTO service_handle(upper, pid, handle) VALUES(?, ?, ?)");
    st.Bind(1, std::u16string_view(Key(name))).Bind(2, pid).Bind(3, static_cast<long long>(handleId));
    st.Step();
}

void RemoveOpenHandle(std::u16string_view name, DWORD pid, uint64_t handleId)
{
    Statement st("DELETE FROM service_handle WHERE upper = ? AND pid = ? AND handle = ?");
    st.Bind(1, std::u16string_view(Key(name))).Bind(2, pid).Bind(3, static_cast<long long>(handleId));
    st.Step();
}

std::vector<DWORD> OtherHolders(std::u16string_view name, DWORD pid)
{
    Statement st("SELECT DISTINCT pid FROM service_handle WHERE upper = ? AND pid <> ?");
    st.Bind(1, std::u16string_view(Key(name))).Bind(2, pid);
    std::vector<DWORD> pids;
    while (st.Step())
        pids.push_back(static_cast<DWORD>(st.Int(0)));
    return pids;
}

void ForgetHolder(std::u16string_view name, DWORD pid)
{
    Statement st("DELETE FROM service_handle WHERE upper = ? AND pid = ?");
    st.Bind(1, std::u16string_view(Key(name))).Bind(2, pid);
    st.Step();
}
} // namespace winsim::services
