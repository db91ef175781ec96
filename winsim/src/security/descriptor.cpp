#include "security/descriptor.h"

#include <minwinbase.h>

#include <cstring>

namespace winsim::security
{
namespace
{
bool ReadAcl(const void* acl, std::optional<std::vector<BYTE>>& out)
{
    if (!acl)
    {
        out.reset();
        return true;
    }
    if (!ValidAcl(acl))
        return false;
    auto bytes = static_cast<const BYTE*>(acl);
    out = std::vector<BYTE>(bytes, bytes + static_cast<const ACL*>(acl)->AclSize);
    return true;
}

bool ReadSid(const void* sid, std::optional<SidBytes>& out)
{
    if (!sid)
    {
        out.reset();
        return true;
    }
    if (!ValidSid(sid))
        return false;
    out = CopyOf(sid);
    return true;
}
} // namespace

bool ReadDescriptor(const void* sd, Descriptor& out)
{
    if (!sd)
        return false;
    auto base = static_cast<const BYTE*>(sd);
    if (base[0] != SECURITY_DESCRIPTOR_REVISION)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control;
    std::memcpy(&control, base + 2, 2);
    const void *owner, *group, *sacl, *dacl;
    if (control & SE_SELF_RELATIVE)
    {
        SECURITY_DESCRIPTOR_RELATIVE rel;
        std::memcpy(&rel, sd, sizeof rel);
        owner = rel.Owner ? base + rel.Owner : nullptr;
        group = rel.Group ? base + rel.Group : nullptr;
        sacl = rel.Sacl ? base + rel.Sacl : nullptr;
        dacl = rel.Dacl ? base + rel.Dacl : nullptr;
    }
    else
    {
        SECURITY_DESCRIPTOR abs;
        std::memcpy(&abs, sd, sizeof abs);
        owner = abs.Owner;
        group = abs.Group;
        sacl = abs.Sacl;
        dacl = abs.Dacl;
    }
    out = Descriptor{};
    out.control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(control & ~SE_SELF_RELATIVE);
    out.daclPresent = (control & SE_DACL_PRESENT) != 0;
    out.saclPresent = (control & SE_SACL_PRESENT) != 0;
    if (!ReadSid(owner, out.owner) || !ReadSid(group, out.group))
        return false;
    if (!ReadAcl(out.daclPresent ? dacl : nullptr, out.dacl) || !ReadAcl(out.saclPresent ? sacl : nullptr, out.sacl))
        return false;
    return true;
}

std::vector<BYTE> SelfRelative(const Descriptor& d)
{
    std::vector<BYTE> out(sizeof(SECURITY_DESCRIPTOR_RELATIVE));
    SECURITY_DESCRIPTOR_RELATIVE rel{};
    rel.Revision = SECURITY_DESCRIPTOR_REVISION;
    rel.Control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(d.control | SE_SELF_RELATIVE);
    auto place = [&out](const std::vector<BYTE>& part) {
        DWORD offset = static_cast<DWORD>(out.size());
        out.insert(out.end(), part.begin(), part.end());
        while (out.size() % 4)
            out.push_back(0);
        return offset;
    };
    if (d.saclPresent && d.sacl)
        rel.Sacl = place(*d.sacl);
    if (d.daclPresent && d.dacl)
        rel.Dacl = place(*d.dacl);
    if (d.owner)
        rel.Owner = place(*d.owner);
    if (d.group)
        rel.Group = place(*d.group);
    WORD control = rel.Control & ~(SE_DACL_PRESENT | SE_SACL_PRESENT);
    if (d.daclPresent)
        control |= SE_DACL_PRESENT;
    else
        control &= ~SE_DACL_DEFAULTED;
    if (d.saclPresent)
        control |= SE_SACL_PRESENT;
    else
        control &= ~SE_SACL_DEFAULTED;
    rel.Control = control;
    std::memcpy(out.data(), &rel, sizeof rel);
    return out;
}

void* LocalCopy(const std::vector<BYTE>& bytes)
{
    void* block = LocalAlloc(LMEM_FIXED, bytes.size());
    if (block)
        std::memcpy(block, bytes.data(), bytes.size());
    return block;
}
} // namespace winsim::security
