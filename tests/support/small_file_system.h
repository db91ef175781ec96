// A small file system (a tmpfs of `size`, "16k") mounted over a folder for as long as the
// object lives, for tests of a full disk. Mounting needs root: where it fails, Mounted() is
// false and the test skips.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace rxtest
{
class SmallFileSystem
{
public:
    SmallFileSystem(const std::filesystem::path& folder, const std::string& size) : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
};
} // namespace rxtest
