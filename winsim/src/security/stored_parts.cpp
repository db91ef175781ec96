#include "security/stored_parts.h"

#include <winerror.h>

namespace winsim::security
{
namespace
{
constexpr WORD kOwnerBits = SE_OWNER_DEFAULTED;
constexpr WORD kGroupBits = SE_GROUP_DEFAULTED;
constexpr WORD kDaclBits =
    SE_DACL_DEFAULTED | SE_DACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED | SE_DACL_PROTECTED;
constexpr WORD kSaclBits =
    SE_SACL_DEFAULTED | SE_SACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERITED | SE_SACL_PROTECTED;

void TakeControl(Descriptor& out, const Descriptor& from, WORD bits)
{
    out.control = static_cast<SECURITY_DESCRIPTOR_CONTROL>((out.control & ~bits) | (from.control & bits));
}
} // namespace

Descriptor StoredDescriptor(const std::string& blob)
{
    Descriptor d;
    if (!blob.empty() && !ReadDescriptor(blob.data(), d))
        d = Descriptor{};
    return d;
}

std::string StoredBlob(const Descriptor& d)
{
    auto bytes = SelfRelative(d);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Descriptor SelectParts(const Descriptor& from, DWORD info)
{
    return MergeParts(Descriptor{}, from, info);
}

Descriptor MergeParts(const Descriptor& current, const Descriptor& incoming, DWORD info)
{
    Descriptor out = current;
    if (info & OWNER_SECURITY_INFORMATION)
    {
        out.owner = incoming.owner;
        TakeControl(out, incoming, kOwnerBits);
    }
    if (info & GROUP_SECURITY_INFORMATION)
    {
        out.group = incoming.group;
        TakeControl(out, incoming, kGroupBits);
    }
    if (info & DACL_SECURITY_INFORMATION)
    {
        out.daclPresent = incoming.daclPresent;
        out.dacl = incoming.dacl;
        TakeControl(out, incoming, kDaclBits);
    }
    if (info & SACL_SECURITY_INFORMATION)
    {
        out.saclPresent = incoming.saclPresent;
        out.sacl = incoming.sacl;
        TakeControl(out, incoming, kSaclBits);
    }
    return out;
}
} // namespace winsim::security
