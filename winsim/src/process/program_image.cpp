#include "process/program_image.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace winsim::process
{
namespace
{
bool Read(std::ifstream& in, uint64_t offset, void* into, size_t size)
{
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(static_cast<char*>(into), static_cast<std::streamsize>(size)));
}
} // namespace

bool IsProgramImage(const std::filesystem::path& hostPath)
{
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(hostPath, ec);
    std::ifstream in(hostPath, std::ios::binary);
    if (ec || !in)
        return false;
    Elf64_Ehdr header{};
    if (size >= 2 && Read(in, 0, &header, 2) && std::memcmp(&header, "#!", 2) == 0)
        return true;
    if (size < sizeof header || !Read(in, 0, &header, sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_phentsize != sizeof(Elf64_Phdr))
        return false;
    if (header.e_phoff > size || uint64_t{header.e_phnum} * sizeof(Elf64_Phdr) > size - header.e_phoff)
        return false;
    // The segment headers in one read: a stream that seeks drops its buffer, and reads anew.
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!segments.empty() && !Read(in, header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr)))
        return false;
    for (const Elf64_Phdr& segment : segments)
        if (segment.p_type == PT_LOAD && (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
            return false;
    return true;
}
} // namespace winsim::process
