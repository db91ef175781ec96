// A trivial C++ program: what any program of the host pays before its main.
#include <string>

int main(int argc, char** argv)
{
    const std::string name(argv[0]);
    return argc > 100 ? static_cast<int>(name.size()) : 0;
}
