#include "process/program_image.h"

#include <elf.h>

#include "core/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace winsim::process
{
namespace
{
bool Read(int fd, uint64_t offset, void* into, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        ssize_t n = ::pread(fd, static_cast<char*>(into) + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
} // namespace

bool IsProgramImage(const std::filesystem::path& hostPath)
{
    // Read with pread(2): a file stream's first locale costs a process more than the file does.
    UniqueFd fd(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    Elf64_Ehdr header{};
    if (size >= 2 && Read(fd.Get(), 0, &header, 2) && std::memcmp(&header, "#!", 2) == 0)
        return true;
    if (size < sizeof header || !Read(fd.Get(), 0, &header, sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_phentsize != sizeof(Elf64_Phdr))
        return false;
    if (header.e_phoff > size || uint64_t{header.e_phnum} * sizeof(Elf64_Phdr) > size - header.e_phoff)
        return false;
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!segments.empty() && !Read(fd.Get(), header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr)))
        return false;
    for (const Elf64_Phdr& segment : segments)
        if (segment.p_type == PT_LOAD && (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
            return false;
    return true;
}
} // namespace winsim::process
