#include "sqlite/host_methods.h"

#include <atomic>

namespace winsim::sqlite
{
namespace
{
// One file system's methods; the list is only added to, and read without a lock.
struct Kept
{
    const sqlite3_vfs* vfs;
    HostMethods methods;
    Kept* next;
};
std::atomic<Kept*> g_kept{nullptr};
} // namespace

bool KeepHostMethods(sqlite3_vfs* vfs)
{
    if (HostMethodsOf(vfs).open)
        return false;
    auto* kept = new Kept{vfs, HostMethods{vfs->xOpen, vfs->xFullPathname}, g_kept.load()}; // kept for good
    while (!g_kept.compare_exchange_weak(kept->next, kept))
    {
    }
    return true;
}

HostMethods HostMethodsOf(const sqlite3_vfs* vfs)
{
    for (const Kept* kept = g_kept.load(); kept; kept = kept->next)
        if (kept->vfs == vfs)
            return kept->methods;
    return {};
}
} // namespace winsim::sqlite
