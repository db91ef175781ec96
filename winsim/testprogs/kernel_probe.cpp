// kernel_probe: a program of the machine that does one thing a test asks of it.
//
//   kernel_probe exit CODE            returns CODE (hexadecimal) from wmain
//   kernel_probe exitprocess CODE     ends with ExitProcess(CODE)
//   kernel_probe sleep MS [...]       sleeps MS of machine time, then returns 0
//   kernel_probe own-mutex NAME READY [GO]
//                                     takes the mutex NAME, sets the event READY, then waits
//                                     for the event GO and returns 5 (or waits forever)
//   kernel_probe take-mutex NAME N READY
//                                     takes and releases the mutex NAME N times, sets the
//                                     event READY and returns 0
//   kernel_probe wait-event NAME      waits for the event NAME; returns the wait's result
//   kernel_probe create-mutex NAME    creates the mutex NAME; returns the error CreateMutexW left
//   kernel_probe args ...             writes its command line and arguments, one a line
//   kernel_probe whoami               writes its pid, parent pid, session and image
//   kernel_probe sid                  writes the SID of its token's user
//   kernel_probe wait-threads N NAME MS
//                                     starts N threads that each create the event NAME and
//                                     wait for it MS; once all have ended writes "waited W
//                                     failed F quota Q" (Q: the failures with
//                                     ERROR_NOT_ENOUGH_QUOTA)
//   kernel_probe write-loop SECONDS MB
//                                     sets HKCU\Flood "Big" to MB megabytes, then sets its
//                                     "Small" again and again for SECONDS (host time); writes
//                                     "writes N" and returns the first failure, else 0
//   kernel_probe registry-at-exit KEY opens HKLM\KEY and walks HKLM, then does both again in a
//                                     static destructor and writes "at exit: ok" when both worked
//   kernel_probe format-message       calls FormatMessageW with the buffers and sizes a careless
//                                     caller passes, one line each: "CASE: RESULT ERROR", and
//                                     for an allocation "null" or "kept" for the caller's pointer
//   kernel_probe views KEY            opens HKLM\KEY in the 64-bit and the 32-bit view, one line
//                                     each: "64: ERROR SUBKEY,SUBKEY,..." and "32: ..."
//   kernel_probe journal N            writes N entries "entry 1" to "entry N" to the journal
//   kernel_probe threads-at-exit [CODE]
//                                     starts a thread that waits for an event; then returns 0, or
//                                     with CODE has another thread call ExitProcess(CODE) while
//                                     the main thread waits. A static destructor then checks that
//                                     the thread running it is alive, ends the waiting thread,
//                                     starts and waits for another, takes a named mutex, and
//                                     writes "at exit: ok" or the first step that failed
#include "program_text.h"

#include <windows.h>

#include <sddl.h>
#include <winsim/machine.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Made before wmain, so that it ends after every object the layer makes on first use.
struct RegistryAtExit
{
    std::basic_string<WCHAR> key;
    ~RegistryAtExit()
    {
        if (!key.empty())
            std::printf("at exit: %s\n", Touch(key.c_str()) ? "ok" : "failed");
    }
    static bool Touch(const WCHAR* key)
    {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
            return false;
        RegCloseKey(opened);
        WCHAR name[256];
        DWORD length = 256;
        return RegEnumKeyExW(HKEY_LOCAL_MACHINE, 0, name, &length, nullptr, nullptr, nullptr, nullptr) ==
               ERROR_SUCCESS;
    }
} g_registryAtExit;

DWORD WINAPI WaitForStop(LPVOID stop)
{
    return WaitForSingleObject(stop, INFINITE) == WAIT_OBJECT_0 ? 7 : 3;
}

DWORD WINAPI Returns9(LPVOID)
{
    return 9;
}

// What a library's clean-up does at process end: it stops its worker, waits for it, and
// takes and closes kernel objects, on the thread that ends the process.
struct ThreadsAtExit
{
    HANDLE stop = nullptr;
    HANDLE worker = nullptr;
    DWORD endingThread = 0; // the thread expected to run the static destructors
    ~ThreadsAtExit()
    {
        if (worker)
            std::printf("at exit: %s\n", Check());
    }
    const char* Check() const
    {
        DWORD code = 0;
        if (GetCurrentThreadId() != endingThread)
            return "runs on another thread";
        if (WaitForSingleObject(GetCurrentThread(), 0) != WAIT_TIMEOUT ||
            !GetExitCodeThread(GetCurrentThread(), &code) || code != STILL_ACTIVE)
            return "the thread has ended";
        if (!SetEvent(stop) || WaitForSingleObject(worker, INFINITE) != WAIT_OBJECT_0 ||
            !GetExitCodeThread(worker, &code) || code != 7 || !CloseHandle(worker) || !CloseHandle(stop))
            return "the worker";
        HANDLE late = CreateThread(nullptr, 0, &Returns9, nullptr, 0, nullptr);
        if (!late || WaitForSingleObject(late, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeThread(late, &code) ||
            code != 9 || !CloseHandle(late))
            return "a new thread";
        HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\probe-threads-at-exit");
        if (!mutex || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0 || !ReleaseMutex(mutex) ||
            !CloseHandle(mutex))
            return "a mutex";
        return "ok";
    }
} g_threadsAtExit;

DWORD WINAPI ExitsTheProcess(LPVOID code)
{
    g_threadsAtExit.endingThread = GetCurrentThreadId();
    ExitProcess(static_cast<UINT>(reinterpret_cast<uintptr_t>(code)));
}

unsigned long Number(const WCHAR* s, int base)
{
    return wcstoul(s, nullptr, base);
}

void FormatMessageCases()
{
    constexpr DWORD kSystem = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    auto show = [](const char* name, DWORD result) {
        std::printf("%s: %lu %lu\n", name, static_cast<unsigned long>(result), static_cast<unsigned long>(GetLastError()));
    };
    auto allocate = [&](const char* name, DWORD id) {
        LPWSTR text = reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(0xdeadbeef));
        SetLastError(0);
        DWORD result = FormatMessageW(kSystem | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, id, 0,
                                      reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        std::printf("%s: %lu %lu %s\n", name, result ? 1ul : 0ul, static_cast<unsigned long>(GetLastError()),
                    !text ? "null" : reinterpret_cast<uintptr_t>(text) == 0xdeadbeef ? "kept" : "set");
        if (result)
            LocalFree(text);
    };
    SetLastError(0);
    show("allocate into null", FormatMessageW(kSystem | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 0, 0, nullptr, 0, nullptr));
    for (DWORD size : {0u, 1u, 256u})
    {
        SetLastError(0);
        const std::string name = "null buffer of " + std::to_string(size);
        show(name.c_str(), FormatMessageW(kSystem, nullptr, 0, 0, nullptr, size, nullptr));
    }
    WCHAR small[4];
    SetLastError(0);
    show("buffer too small", FormatMessageW(kSystem, nullptr, 5, 0, small, 4, nullptr));
    allocate("allocated", 5);
    allocate("allocation of no message", 0x7FFFu);
}

// The key's subkeys in the view, or the open's error.
void ShowView(const char* view, const WCHAR* key, REGSAM flag)
{
    HKEY opened = nullptr;
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | flag, &opened);
    std::string names;
    for (DWORD i = 0; rc == ERROR_SUCCESS; ++i)
    {
        WCHAR name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(opened, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names += (names.empty() ? "" : ",") + Narrow(name);
    }
    if (opened)
        RegCloseKey(opened);
    std::printf("%s: %ld %s\n", view, static_cast<long>(rc), names.c_str());
}
} // namespace

int wmain(int argc, WCHAR** argv)
{
    if (argc < 2)
        return 2;
    std::string verb = Narrow(argv[1]);
    if (verb == "exit" && argc == 3)
        return static_cast<int>(Number(argv[2], 16));
    if (verb == "exitprocess" && argc == 3)
        ExitProcess(static_cast<UINT>(Number(argv[2], 16)));
    if (verb == "sleep" && argc >= 3)
    {
        Sleep(static_cast<DWORD>(Number(argv[2], 10)));
        return 0;
    }
    if (verb == "write-loop" && argc == 4)
    {
        HKEY key = nullptr;
        LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, u"Flood", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        const std::vector<BYTE> big(static_cast<size_t>(Number(argv[3], 10)) << 20, 0x5a);
        if (status == ERROR_SUCCESS)
            status = RegSetValueExW(key, u"Big", 0, REG_BINARY, big.data(), static_cast<DWORD>(big.size()));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Number(argv[2], 10));
        unsigned long writes = 0;
        for (DWORD n = 0; status == ERROR_SUCCESS && std::chrono::steady_clock::now() < end; ++n, ++writes)
            status = RegSetValueExW(key, u"Small", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
        if (key)
            RegCloseKey(key);
        std::printf("writes %lu\n", writes);
        return static_cast<int>(status);
    }
    if (verb == "own-mutex" && (argc == 4 || argc == 5))
    {
        HANDLE mutex = CreateMutexW(nullptr, TRUE, argv[2]);
        HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
        if (!mutex || GetLastError() != 0 || !ready || !SetEvent(ready))
            return 3;
        if (argc == 4)
            Sleep(INFINITE);
        HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
        return go && WaitForSingleObject(go, INFINITE) == WAIT_OBJECT_0 ? 5 : 3;
    }
    if (verb == "take-mutex" && argc == 5)
    {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, argv[2]);
        for (unsigned long take = Number(argv[3], 10); mutex && take > 0; --take)
            if (WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0 || !ReleaseMutex(mutex))
                return 3;
        HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]);
        return mutex && ready && SetEvent(ready) ? 0 : 3;
    }
    if (verb == "wait-event" && argc == 3)
    {
        HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, argv[2]);
        return event ? static_cast<int>(WaitForSingleObject(event, INFINITE)) : 3;
    }
    if (verb == "create-mutex" && argc == 3)
    {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, argv[2]);
        DWORD error = GetLastError();
        return mutex ? static_cast<int>(error) : 0x10000 + static_cast<int>(error);
    }
    if (verb == "args")
    {
        std::printf("%s\n", Narrow(GetCommandLineW()).c_str());
        for (int i = 0; i < argc; ++i)
            std::printf("[%s]\n", Narrow(argv[i]).c_str());
        return 0;
    }
    if (verb == "registry-at-exit" && argc == 3)
    {
        if (!RegistryAtExit::Touch(argv[2]))
            return 3;
        g_registryAtExit.key = argv[2];
        return 0;
    }
    if (verb == "threads-at-exit" && (argc == 2 || argc == 3))
    {
        g_threadsAtExit.endingThread = GetCurrentThreadId();
        g_threadsAtExit.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        g_threadsAtExit.worker = CreateThread(nullptr, 0, &WaitForStop, g_threadsAtExit.stop, 0, nullptr);
        if (!g_threadsAtExit.stop || !g_threadsAtExit.worker)
            return 3;
        if (argc == 2)
            return 0;
        auto code = static_cast<uintptr_t>(Number(argv[2], 16));
        HANDLE ending = CreateThread(nullptr, 0, &ExitsTheProcess, reinterpret_cast<LPVOID>(code), 0, nullptr);
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!ending || !never)
            return 3;
        WaitForSingleObject(never, INFINITE);
        return 3;
    }
    if (verb == "wait-threads" && argc == 5)
    {
        static const WCHAR* name = argv[3];
        static DWORD ms = static_cast<DWORD>(Number(argv[4], 10));
        static std::atomic<long> waited{0}, failed{0}, quota{0};
        auto wait = [](LPVOID) -> DWORD {
            HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name);
            DWORD result = event ? WaitForSingleObject(event, ms) : WAIT_FAILED;
            DWORD error = GetLastError();
            if (result != WAIT_FAILED)
                ++waited;
            else if (++failed; error == ERROR_NOT_ENOUGH_QUOTA)
                ++quota;
            if (event)
                CloseHandle(event);
            return 0;
        };
        std::vector<HANDLE> threads;
        for (unsigned long i = 0, n = Number(argv[2], 10); i < n; ++i)
            threads.push_back(CreateThread(nullptr, 0, wait, nullptr, 0, nullptr));
        for (HANDLE thread : threads)
            if (thread)
            {
                WaitForSingleObject(thread, INFINITE);
                CloseHandle(thread);
            }
        std::printf("waited %ld failed %ld quota %ld\n", waited.load(), failed.load(), quota.load());
        return 0;
    }
    if (verb == "sid")
    {
        HANDLE token = nullptr;
        BYTE user[256];
        DWORD size = sizeof user;
        LPWSTR text = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ||
            !GetTokenInformation(token, TokenUser, user, size, &size) ||
            !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &text))
            return 3;
        std::printf("%s\n", Narrow(text).c_str());
        LocalFree(text);
        CloseHandle(token);
        return 0;
    }
    if (verb == "format-message" && argc == 2)
    {
        FormatMessageCases();
        return 0;
    }
    if (verb == "views" && argc == 3)
    {
        ShowView("64", argv[2], KEY_WOW64_64KEY);
        ShowView("32", argv[2], KEY_WOW64_32KEY);
        return 0;
    }
    if (verb == "journal" && argc == 3)
    {
        const unsigned long count = Number(argv[2], 10);
        for (unsigned long i = 1; i <= count; ++i)
            winsim::journal::Write("probe", "entry " + std::to_string(i));
        return 0;
    }
    if (verb == "whoami")
    {
        DWORD session = 0;
        ProcessIdToSessionId(GetCurrentProcessId(), &session);
        std::printf("%lu %lu\n", static_cast<unsigned long>(GetCurrentProcessId()),
                    static_cast<unsigned long>(session));
        return 0;
    }
    return 2;
}
