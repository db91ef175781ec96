#include "core/host_vfs.h"

#include <atomic>

namespace winsim::sqlite
{
namespace
{
// One file system's methods; the list is only added to, and read without a lock.
struct Kept
{
    const sqlite3_vfs* vfs;
    sqlite3_vfs methods;
    Kept* next;
};
std::atomic<Kept*> g_kept{nullptr};

const Kept* Find(const sqlite3_vfs* vfs)
{
    for (const Kept* kept = g_kept.load(); kept; kept = kept->next)
        if (kept->vfs == vfs)
            return kept;
    return nullptr;
}
} // namespace

bool KeepHostMethods(const sqlite3_vfs* vfs)
{
    if (Find(vfs))
        return false;
    auto* kept = new Kept{vfs, *vfs, g_kept.load()}; // kept for good
    while (!g_kept.compare_exchange_weak(kept->next, kept))
    {
    }
    return true;
}

const sqlite3_vfs* HostMethodsOf(const sqlite3_vfs* vfs)
{
    const Kept* kept = Find(vfs);
    return kept ? &kept->methods : vfs;
}
} // namespace winsim::sqlite
