// e2e_sqlite_probe: a program of the machine that uses the product's "sqlite3.dll" as the
// product does (loaded by LoadLibraryW, its functions found by name), for the tests of what a
// program may open through it.
//
//   e2e_sqlite_probe LIBRARY vfs
//          writes the name of every file system the library offers, one a line
//   e2e_sqlite_probe LIBRARY open NAME ro|rw|rwc VFS|- [SQL]
//          opens NAME (UTF-8, URIs taken) read-only, read-write or read-write-create through
//          the file system VFS (- for the default), runs SQL on it, and writes
//          "open RC" and "exec RC"; returns the open's result code, else the SQL's
//   e2e_sqlite_probe LIBRARY shutdown
//          writes a value under HKCU\Probe, ends the library's use (sqlite3_shutdown, as the
//          product's database wrapper does), then deletes the value and the key: "shutdown RC",
//          "registry RC"; returns the first failure
#include "program_text.h"

#include <windows.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
template <class F> F Find(HMODULE library, const char* name)
{
    FARPROC address = GetProcAddress(library, name);
    F function = nullptr;
    std::memcpy(&function, &address, sizeof function);
    return function;
}
// The registry is the machine's, not the product's library's: its calls after the library's
// shutdown work as before it.
int ShutdownBetweenRegistryCalls(HMODULE sqlite)
{
    auto initialize = Find<decltype(&sqlite3_initialize)>(sqlite, "sqlite3_initialize");
    auto shutdown = Find<decltype(&sqlite3_shutdown)>(sqlite, "sqlite3_shutdown");
    if (!initialize || !shutdown)
        return ERROR_PROC_NOT_FOUND;
    HKEY key = nullptr;
    const DWORD one = 1;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, u"Probe", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS)
        status = RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    int rc = initialize();
    if (rc == SQLITE_OK)
        rc = shutdown();
    std::printf("shutdown %d\n", rc);
    if (status == ERROR_SUCCESS)
        status = RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    if (status == ERROR_SUCCESS)
        status = RegDeleteValueW(key, u"Value");
    if (key)
        RegCloseKey(key);
    if (status == ERROR_SUCCESS)
        status = RegDeleteKeyW(HKEY_CURRENT_USER, u"Probe");
    std::printf("registry %ld\n", static_cast<long>(status));
    return rc != SQLITE_OK ? rc : static_cast<int>(status);
}
} // namespace

int wmain(int argc, WCHAR** argv)
{
    if (argc < 3)
        return ERROR_BAD_ARGUMENTS;
    HMODULE sqlite = LoadLibraryW(argv[1]);
    if (!sqlite)
        return static_cast<int>(GetLastError());
    auto open = Find<decltype(&sqlite3_open_v2)>(sqlite, "sqlite3_open_v2");
    auto exec = Find<decltype(&sqlite3_exec)>(sqlite, "sqlite3_exec");
    auto close = Find<decltype(&sqlite3_close_v2)>(sqlite, "sqlite3_close_v2");
    auto control = Find<decltype(&sqlite3_file_control)>(sqlite, "sqlite3_file_control");
    if (!open || !exec || !close || !control)
        return ERROR_PROC_NOT_FOUND;
    const std::string verb = Narrow(argv[2]);
    if (verb == "shutdown" && argc == 3)
        return ShutdownBetweenRegistryCalls(sqlite);
    if (verb == "vfs" && argc == 3)
    {
        // The list of every file system, reached from the one an open database uses.
        sqlite3* db = nullptr;
        sqlite3_vfs* vfs = nullptr;
        if (open(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK)
            return 1;
        for (; vfs; vfs = vfs->pNext)
            std::printf("%s\n", vfs->zName);
        close(db);
        return 0;
    }
    if (verb != "open" || (argc != 6 && argc != 7))
        return ERROR_BAD_ARGUMENTS;
    const std::string name = Narrow(argv[3]), mode = Narrow(argv[4]), vfs = Narrow(argv[5]);
    int flags = SQLITE_OPEN_URI | (mode == "ro" ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (mode == "rwc")
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    int rc = open(name.c_str(), &db, flags, vfs == "-" ? nullptr : vfs.c_str());
    std::printf("open %d\n", rc);
    if (rc == SQLITE_OK && argc == 7)
    {
        rc = exec(db, Narrow(argv[6]).c_str(), nullptr, nullptr, nullptr);
        std::printf("exec %d\n", rc);
    }
    close(db);
    return rc;
}
