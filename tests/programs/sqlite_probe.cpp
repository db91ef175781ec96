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
//   e2e_sqlite_probe LIBRARY method VFS|- VERB ARGS...
//          calls the file system's methods itself, as a program that finds it with
//          sqlite3_vfs_find may, and writes "rc RC" (and what the method answered):
//            delete NAME            xDelete
//            access NAME exists|read|readwrite
//                                   xAccess: "rc RC out 0|1"
//            fullpath NAME          xFullPathname: "rc RC PATH"
//            open-delete NAME       xOpen for reading as a database that is deleted when it
//                                   closes, then xClose
//            dlopen NAME            xDlOpen (then xDlClose): "rc 0 loaded 0|1"
//            temp DIR               sets sqlite3_temp_directory to DIR, opens a temporary
//                                   file (xOpen without a name), writes a page, closes it
//            tempname DB            a temporary name, from an open database's file
//                                   (SQLITE_FCNTL_TEMPFILENAME): "rc RC NAME"
//            shm DB keep|delete     opens DB for reading, maps the first page of its log's
//                                   shared-memory index (xShmMap): "rc RC", then unmaps it,
//                                   deleting it when asked (xShmUnmap)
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
#include <vector>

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
// The file system's methods, called directly.
int CallMethod(HMODULE sqlite, const std::string& vfsName, const std::string& verb, const std::vector<std::string>& args)
{
    auto find = Find<decltype(&sqlite3_vfs_find)>(sqlite, "sqlite3_vfs_find");
    auto open = Find<decltype(&sqlite3_open_v2)>(sqlite, "sqlite3_open_v2");
    auto close = Find<decltype(&sqlite3_close_v2)>(sqlite, "sqlite3_close_v2");
    auto control = Find<decltype(&sqlite3_file_control)>(sqlite, "sqlite3_file_control");
    auto mprintf = Find<decltype(&sqlite3_mprintf)>(sqlite, "sqlite3_mprintf");
    auto release = Find<decltype(&sqlite3_free)>(sqlite, "sqlite3_free");
    auto* tempDirectory = reinterpret_cast<char**>(GetProcAddress(sqlite, "sqlite3_temp_directory"));
    sqlite3_vfs* vfs = find ? find(vfsName == "-" ? nullptr : vfsName.c_str()) : nullptr;
    if (!vfs || !open || !close || !control || !mprintf || !release || !tempDirectory || args.empty())
        return ERROR_PROC_NOT_FOUND;
    const char* name = args[0].c_str();
    std::vector<char> space(static_cast<size_t>(vfs->szOsFile) + 8);
    auto* file = reinterpret_cast<sqlite3_file*>(space.data());
    int rc = SQLITE_MISUSE;
    if (verb == "delete")
    {
        rc = vfs->xDelete(vfs, name, 0);
        std::printf("rc %d\n", rc);
    }
    else if (verb == "access" && args.size() == 2)
    {
        const int flags = args[1] == "exists" ? SQLITE_ACCESS_EXISTS
                          : args[1] == "read" ? SQLITE_ACCESS_READ
                                              : SQLITE_ACCESS_READWRITE;
        int out = -1;
        rc = vfs->xAccess(vfs, name, flags, &out);
        std::printf("rc %d out %d\n", rc, out);
    }
    else if (verb == "fullpath")
    {
        std::vector<char> path(static_cast<size_t>(vfs->mxPathname) + 1);
        rc = vfs->xFullPathname(vfs, name, vfs->mxPathname + 1, path.data());
        std::printf("rc %d %s\n", rc, rc == SQLITE_OK ? path.data() : "");
    }
    else if (verb == "open-delete")
    {
        int out = 0;
        rc = vfs->xOpen(vfs, name, file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_DELETEONCLOSE, &out);
        if (file->pMethods)
            file->pMethods->xClose(file);
        std::printf("rc %d\n", rc);
    }
    else if (verb == "dlopen")
    {
        void* library = vfs->xDlOpen(vfs, name);
        if (library)
            vfs->xDlClose(vfs, library);
        rc = SQLITE_OK;
        std::printf("rc 0 loaded %d\n", library ? 1 : 0);
    }
    else if (verb == "temp")
    {
        release(*tempDirectory);
        *tempDirectory = mprintf("%s", name);
        int out = 0;
        rc = vfs->xOpen(vfs, nullptr, file,
                        SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_DELETEONCLOSE,
                        &out);
        if (rc == SQLITE_OK)
        {
            const std::vector<char> page(4096, 'x');
            rc = file->pMethods->xWrite(file, page.data(), static_cast<int>(page.size()), 0);
        }
        if (file->pMethods)
            file->pMethods->xClose(file);
        std::printf("rc %d\n", rc);
    }
    else if ((verb == "tempname" && args.size() == 1) || (verb == "shm" && args.size() == 2))
    {
        sqlite3* db = nullptr;
        sqlite3_file* dbFile = nullptr;
        rc = open(name, &db, SQLITE_OPEN_READONLY, vfsName == "-" ? nullptr : vfsName.c_str());
        if (rc == SQLITE_OK)
            rc = control(db, "main", SQLITE_FCNTL_FILE_POINTER, &dbFile);
        if (rc == SQLITE_OK && verb == "tempname")
        {
            char* temp = nullptr;
            rc = dbFile->pMethods->xFileControl(dbFile, SQLITE_FCNTL_TEMPFILENAME, &temp);
            std::printf("rc %d %s\n", rc, temp ? temp : "");
            release(temp);
        }
        else if (rc == SQLITE_OK)
        {
            void volatile* index = nullptr;
            rc = dbFile->pMethods->xShmMap(dbFile, 0, 32768, 1, &index);
            std::printf("rc %d\n", rc);
            dbFile->pMethods->xShmUnmap(dbFile, args[1] == "delete");
        }
        else
            std::printf("rc %d\n", rc);
        close(db);
    }
    return rc;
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
    if (verb == "method" && argc >= 6)
    {
        std::vector<std::string> args;
        for (int i = 5; i < argc; ++i)
            args.push_back(Narrow(argv[i]));
        return CallMethod(sqlite, Narrow(argv[3]), Narrow(argv[4]), args);
    }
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
