// main() of a program of the machine. A program defines one of
//
//     int wmain(int argc, WCHAR** argv);
//     int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);
//
// and links winsim_entry: the process joins the machine's process table before the program
// runs, argv and lpCmdLine come from GetCommandLineW by the Windows rules, and the value the
// entry returns is the process's exit code, all 32 bits of it.
#include <processthreadsapi.h>
#include <windef.h>
#include <winuser.h>

#include "client/server_connection.h"
#include "core/command_line.h"

#include <cstdio>
#include <string>
#include <vector>

int wmain(int argc, WCHAR** argv) __attribute__((weak));
int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd)
    __attribute__((weak));

namespace
{
// What follows the program's name on the command line.
std::u16string Arguments(std::u16string_view line)
{
    bool quoted = false;
    size_t i = 0;
    for (; i < line.size(); ++i)
    {
        if (line[i] == u'"')
            quoted = !quoted;
        else if ((line[i] == u' ' || line[i] == u'\t') && !quoted)
            break;
    }
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    return std::u16string(line.substr(i));
}
} // namespace

int main()
{
    winsim::client::AttachProcess(); // a machine that cannot be reached says so; the program still runs
    std::u16string line = GetCommandLineW();
    int code = 1;
    if (wWinMain)
    {
        STARTUPINFOW startup;
        GetStartupInfoW(&startup);
        int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
        std::u16string arguments = Arguments(line);
        code = wWinMain(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)), nullptr, arguments.data(), show);
    }
    else if (wmain)
    {
        auto args = winsim::process::SplitCommandLine(line);
        std::vector<WCHAR*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        code = wmain(static_cast<int>(args.size()), argv.data());
    }
    else
    {
        std::fprintf(stderr, "this program defines neither wmain nor wWinMain\n");
    }
    ExitProcess(static_cast<UINT>(code));
}
