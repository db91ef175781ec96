#include "core/start_list.h"

#include <cstdio>
#include <cstdlib>

namespace winsim
{
__attribute__((cold)) void StartListFull(const char* list, size_t capacity)
{
    std::fprintf(stderr, "winsim: more than %zu %s registered; raise the capacity\n", capacity, list);
    std::abort();
}
} // namespace winsim
