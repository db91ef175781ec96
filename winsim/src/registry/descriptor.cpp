#include "registry/descriptor.h"

#include <winerror.h>
#include <winreg.h>

#include <cstdint>
#include <cstring>

namespace winsim::registry
{
namespace
{
constexpr BYTE kRevision = 1;
constexpr WORD kSelfRelative = 0x8000;
constexpr WORD kOwnerBits = 0x0001;
constexpr WORD kGroupBits = 0x0002;
constexpr WORD kDaclBits = 0x0004 | 0x0008 | 0x0100 | 0x0400 | 0x1000;
constexpr WORD kSaclBits = 0x0010 | 0x0020 | 0x0200 | 0x0800 | 0x2000;
constexpr WORD kDaclPresent = 0x0004;
constexpr WORD kSaclPresent = 0x0010;
constexpr size_t kHeaderSize = 20;   // revision, pad, control, four offsets
constexpr size_t kAbsoluteSize = 40; // revision, pad, control, padding, four pointers
constexpr size_t kMaxSubAuthorities = 15;

template <class T> T Read(const BYTE* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Size of a SID or ACL at p, within `available` bytes; 0 when malformed.
size_t SidSize(const BYTE* p, size_t available)
{
    if (available < 8 || p[0] != 1 || p[1] > kMaxSubAuthorities)
        return 0;
    size_t size = 8 + 4 * static_cast<size_t>(p[1]);
    return size <= available ? size : 0;
}

size_t AclSize(const BYTE* p, size_t available)
{
    if (available < 8 || (p[0] != 2 && p[0] != 4))
        return 0;
    size_t size = Read<WORD>(p + 2);
    return size >= 8 && size <= available ? size : 0;
}

bool ReadPart(const BYTE* p, size_t available, bool isAcl, std::string& out)
{
    size_t size = isAcl ? AclSize(p, available) : SidSize(p, available);
    if (!size)
        return false;
    out.assign(reinterpret_cast<const char*>(p), size);
    return true;
}

// Reads the self-relative form starting at `base`, `size` bytes long (SIZE_MAX: unknown).
bool ReadSelfRelative(const BYTE* base, size_t size, DescriptorParts& parts)
{
    parts = DescriptorParts{};
    parts.control = static_cast<WORD>(Read<WORD>(base + 2) & ~kSelfRelative);
    const DWORD offsets[4] = {Read<DWORD>(base + 4), Read<DWORD>(base + 8), Read<DWORD>(base + 12),
                              Read<DWORD>(base + 16)};
    std::string* targets[4] = {&parts.owner, &parts.group, &parts.sacl, &parts.dacl};
    for (int i = 0; i < 4; ++i)
    {
        if (offsets[i] == 0)
            continue;
        if (offsets[i] < kHeaderSize || offsets[i] >= size)
            return false;
        if (!ReadPart(base + offsets[i], size - offsets[i], i >= 2, *targets[i]))
            return false;
    }
    return true;
}

void AppendPart(std::string& out, const std::string& part, size_t offsetField)
{
    if (part.empty())
        return;
    DWORD offset = static_cast<DWORD>(out.size());
    std::memcpy(&out[offsetField], &offset, sizeof offset);
    out += part;
    out.append((4 - out.size() % 4) % 4, '\0');
}
} // namespace

bool ReadCallerDescriptor(const void* sd, DescriptorParts& parts)
{
    auto* base = static_cast<const BYTE*>(sd);
    if (!base || base[0] != kRevision)
        return false;
    WORD control = Read<WORD>(base + 2);
    if (control & kSelfRelative)
        return ReadSelfRelative(base, SIZE_MAX, parts);
    parts = DescriptorParts{};
    parts.control = control;
    std::string* targets[4] = {&parts.owner, &parts.group, &parts.sacl, &parts.dacl};
    for (int i = 0; i < 4; ++i)
    {
        auto* p = Read<const BYTE*>(base + 8 + 8 * i);
        if (p && !ReadPart(p, SIZE_MAX, i >= 2, *targets[i]))
            return false;
    }
    return true;
}

bool ReadStoredDescriptor(const std::string& blob, DescriptorParts& parts)
{
    auto* base = reinterpret_cast<const BYTE*>(blob.data());
    if (blob.size() < kHeaderSize || base[0] != kRevision || !(Read<WORD>(base + 2) & kSelfRelative))
        return false;
    return ReadSelfRelative(base, blob.size(), parts);
}

std::string BuildDescriptor(const DescriptorParts& parts)
{
    std::string out(kHeaderSize, '\0');
    out[0] = static_cast<char>(kRevision);
    WORD control = static_cast<WORD>(parts.control | kSelfRelative);
    if (!parts.dacl.empty())
        control |= kDaclPresent;
    if (!parts.sacl.empty())
        control |= kSaclPresent;
    std::memcpy(&out[2], &control, sizeof control);
    AppendPart(out, parts.owner, 4);
    AppendPart(out, parts.group, 8);
    AppendPart(out, parts.sacl, 12);
    AppendPart(out, parts.dacl, 16);
    return out;
}

DescriptorParts SelectParts(const DescriptorParts& from, DWORD info)
{
    return MergeParts(DescriptorParts{}, from, info);
}

DescriptorParts MergeParts(const DescriptorParts& current, const DescriptorParts& incoming, DWORD info)
{
    DescriptorParts out = current;
    auto take = [&](DWORD flag, WORD bits, std::string DescriptorParts::*part)
    {
        if (!(info & flag))
            return;
        out.*part = incoming.*part;
        out.control = static_cast<WORD>((out.control & ~bits) | (incoming.control & bits));
    };
    take(OWNER_SECURITY_INFORMATION, kOwnerBits, &DescriptorParts::owner);
    take(GROUP_SECURITY_INFORMATION, kGroupBits, &DescriptorParts::group);
    take(DACL_SECURITY_INFORMATION, kDaclBits, &DescriptorParts::dacl);
    take(SACL_SECURITY_INFORMATION, kSaclBits, &DescriptorParts::sacl);
    return out;
}

bool DescriptorForNewKey(const std::string& parentSd, const SECURITY_ATTRIBUTES* attributes, std::string& sd,
                         DWORD& error)
{
    (void)parentSd;
    sd.clear();
    error = ERROR_SUCCESS;
    if (!attributes || !attributes->lpSecurityDescriptor)
        return true;
    DescriptorParts parts;
    if (!ReadCallerDescriptor(attributes->lpSecurityDescriptor, parts))
    {
        error = ERROR_INVALID_SECURITY_DESCR;
        return false;
    }
    sd = BuildDescriptor(parts);
    return true;
}

const GENERIC_MAPPING& KeyGenericMapping()
{
    static const GENERIC_MAPPING mapping = {KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};
    return mapping;
}
} // namespace winsim::registry
