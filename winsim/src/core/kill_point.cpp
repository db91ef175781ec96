#include "core/kill_point.h"

#include "core/process_context.h"
#include "core/text.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace winsim::kill_point
{
namespace
{
// The write this process is killed before; 0 when it counts nothing.
unsigned long long Target()
{
    static const unsigned long long target = [] {
        const char* setting = std::getenv("WINSIM_KILL_BEFORE");
        const char* colon = setting ? std::strrchr(setting, ':') : nullptr;
        if (!colon)
            return 0ull;
        const std::u16string image = process::Current().imagePath;
        const std::u16string name = image.substr(image.find_last_of(u"\\/") + 1);
        if (!text::EqualNoCase(name, text::FromUtf8(std::string(setting, colon))))
            return 0ull;
        return std::strtoull(colon + 1, nullptr, 10);
    }();
    return target;
}

const char* Text(Kind kind)
{
    switch (kind)
    {
    case Kind::Store:
        return "a commit to the machine's store";
    case Kind::Database:
        return "a write of the program's SQLite";
    case Kind::Request:
        return "a request to the server";
    }
    return "a write";
}
} // namespace

bool Armed()
{
    return Target() != 0;
}

void Before(Kind kind)
{
    const unsigned long long target = Target();
    if (target == 0)
        return;
    static std::atomic<unsigned long long> count{0};
    if (++count != target)
        return;
    char line[128];
    const int length = std::snprintf(line, sizeof line, "winsim: killed before write %llu (%s)\n", target, Text(kind));
    if (length > 0 && ::write(STDERR_FILENO, line, static_cast<size_t>(length)) < 0)
    {
        // nothing more to say it with
    }
    ::kill(::getpid(), SIGKILL);
}
} // namespace winsim::kill_point
