// rxcommon_mutex_probe: a second process that holds or takes a named mutex for a test.
//
//   rxcommon_mutex_probe hold NAME READY   waits for the mutex NAME, sets the event READY and
//                                          keeps the mutex until it is ended
//   rxcommon_mutex_probe take NAME MS      waits up to MS milliseconds for the mutex NAME,
//                                          releases it when it got it; returns the result of
//                                          the wait (0, 0x80 abandoned, 0x102 time-out)
#include <windows.h>


int wmain(int argc, WCHAR** argv)
{
    if (argc != 4)
        return 2;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, argv[2]);
    if (!mutex)
        return 3;
    if (wcscmp(argv[1], u"hold") == 0)
    {
        HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
        if (!ready || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0 || !SetEvent(ready))
            return 3;
        Sleep(INFINITE);
    }
    if (wcscmp(argv[1], u"take") == 0)
    {
        DWORD result = WaitForSingleObject(mutex, static_cast<DWORD>(wcstoul(argv[3], nullptr, 10)));
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
            ReleaseMutex(mutex);
        return static_cast<int>(result);
    }
    return 2;
}
