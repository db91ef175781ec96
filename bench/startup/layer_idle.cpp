// Links the layer and does nothing: what a program of the machine pays before its main.
#include <errhandlingapi.h>

int main(int argc, char**)
{
    return argc > 100 ? static_cast<int>(GetLastError()) : 0;
}
