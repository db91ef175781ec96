// RXUI.exe: stands for the product's user interface as far as the machine can see it: it
// holds its instance mutex until it is ended. Settings:
//   Local     1: holds "Local\ZARO_MUTEX_RXUI_Local" in its session instead of
//                "Global\ZARO_MUTEX_RXUI"
//   NoMutex   1: holds nothing
#include "behaviour.h"

#include <windows.h>

#include <string>

int main()
{
    const standin::Behaviour behaviour(STANDIN_FILE_NAME);
    if (behaviour.Flag(u"NoMutex"))
    {
        behaviour.Journal("running without a mutex");
        for (;;)
            ::Sleep(INFINITE);
    }
    const char16_t* name = behaviour.Flag(u"Local") ? u"Local\\ZARO_MUTEX_RXUI_Local" : u"Global\\ZARO_MUTEX_RXUI";
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
    const DWORD error = ::GetLastError();
    if (!mutex)
    {
        behaviour.Journal("cannot create the mutex: " + std::to_string(error));
        return static_cast<int>(error);
    }
    behaviour.Journal(std::string("holding ") + (name[0] == u'L' ? "Local" : "Global") + " mutex" +
                      (error == ERROR_ALREADY_EXISTS ? " (already there)" : ""));
    for (;;) // until ended
        ::Sleep(INFINITE);
}
