// wWinMain of a framework program: the machine's main() calls it, and it runs the
// application object. Linked as an object file into every program that uses the framework,
// since the machine's main() only refers to it weakly and would not pull it from an archive.
#include <afxwin.h>

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nShowCmd);
}
