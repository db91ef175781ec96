// e2e_lock_byte: a program of the machine that opens a file for reading and locks one byte of
// it, as anyone who may read the file may, for the tests of the writers that take turns on a
// byte of their file.
//
//   e2e_lock_byte FILE OFFSET SECONDS   opens FILE with GENERIC_READ (every other open shared),
//                                       locks the byte at OFFSET (hexadecimal), writes "locked"
//                                       and keeps it SECONDS or until ended; 0, else the
//                                       Windows error
#include <windows.h>

#include <cstdio>

int wmain(int argc, WCHAR** argv)
{
    if (argc != 4)
        return ERROR_BAD_ARGUMENTS;
    const unsigned long long offset = wcstoull(argv[2], nullptr, 16);
    const unsigned long seconds = wcstoul(argv[3], nullptr, 10);
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return static_cast<int>(GetLastError());
    if (!LockFile(file, static_cast<DWORD>(offset), static_cast<DWORD>(offset >> 32), 1, 0))
    {
        const DWORD error = GetLastError();
        CloseHandle(file);
        return static_cast<int>(error);
    }
    std::printf("locked\n");
    std::fflush(stdout);
    Sleep(seconds * 1000);
    UnlockFile(file, static_cast<DWORD>(offset), static_cast<DWORD>(offset >> 32), 1, 0);
    CloseHandle(file);
    return 0;
}
