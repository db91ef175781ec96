// "TestLib.dll": a few exports with state that lives as long as the library is loaded, and
// a DllMain that fails or records on demand (see testlib.h). It uses nothing that would pin
// it in memory (no inline statics of the C++ library), so that its last FreeLibrary unloads it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace
{
int g_calls = 0;

int EnvNumber(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}

void SetEnvNumber(const char* name, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    setenv(name, text, 1);
}
} // namespace

extern "C" {
int TestLib_Add(int a, int b)
{
    return a + b;
}

// Counts its own calls since the library was loaded.
int TestLib_Calls()
{
    return ++g_calls;
}

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_DETACH)
    {
        SetEnvNumber("TESTLIB_DETACHED", EnvNumber("TESTLIB_DETACHED") + 1);
        return TRUE;
    }
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    int failures = EnvNumber("TESTLIB_FAIL_ATTACH");
    if (failures <= 0)
        return TRUE;
    SetEnvNumber("TESTLIB_FAIL_ATTACH", failures - 1);
    return FALSE;
}
}
