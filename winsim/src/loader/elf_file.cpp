#include "loader/elf_file.h"

#include <winerror.h>

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <link.h>

namespace winsim::loader
{
namespace
{
#if defined(__x86_64__)
constexpr Elf64_Half kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half kHostMachine = EM_AARCH64;
#else
#error "unsupported host machine"
#endif
} // namespace

bool IsLoadableElf(const std::filesystem::path& file)
{
    Elf64_Ehdr header{};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header))
        return false;
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
           header.e_ident[EI_DATA] == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB) &&
           header.e_type == ET_DYN && header.e_machine == kHostMachine;
}

DWORD DlopenError(const char* message)
{
    if (!message)
        return ERROR_BAD_EXE_FORMAT;
    if (std::strstr(message, "cannot open shared object file"))
        return ERROR_MOD_NOT_FOUND;
    if (std::strstr(message, "undefined symbol"))
        return ERROR_PROC_NOT_FOUND;
    return ERROR_BAD_EXE_FORMAT;
}

void* OwnSymbol(void* dl, const char* name)
{
    void* address = dlsym(dl, name);
    if (!address)
        return nullptr;
    link_map* self = nullptr;
    link_map* owner = nullptr;
    Dl_info info{};
    if (dlinfo(dl, RTLD_DI_LINKMAP, &self) != 0 ||
        !dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP))
        return nullptr;
    return owner == self ? address : nullptr;
}
} // namespace winsim::loader
