#include "registry/descriptor.h"

#include "security/access.h"

#include <winerror.h>
#include <winreg.h>

namespace winsim::registry
{
namespace
{
constexpr WORD kOwnerBits = SE_OWNER_DEFAULTED;
constexpr WORD kGroupBits = SE_GROUP_DEFAULTED;
constexpr WORD kDaclBits =
    SE_DACL_DEFAULTED | SE_DACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED | SE_DACL_PROTECTED;
constexpr WORD kSaclBits =
    SE_SACL_DEFAULTED | SE_SACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERITED | SE_SACL_PROTECTED;

void TakeControl(security::Descriptor& out, const security::Descriptor& from, WORD bits)
{
    out.control = static_cast<SECURITY_DESCRIPTOR_CONTROL>((out.control & ~bits) | (from.control & bits));
}
} // namespace

security::Descriptor StoredDescriptor(const std::string& blob)
{
    security::Descriptor d;
    if (!blob.empty() && !security::ReadDescriptor(blob.data(), d))
        d = security::Descriptor{};
    return d;
}

std::string StoredBlob(const security::Descriptor& d)
{
    auto bytes = security::SelfRelative(d);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

security::Descriptor SelectParts(const security::Descriptor& from, DWORD info)
{
    return MergeParts(security::Descriptor{}, from, info);
}

security::Descriptor MergeParts(const security::Descriptor& current, const security::Descriptor& incoming,
                                DWORD info)
{
    security::Descriptor out = current;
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

bool DescriptorForNewKey(const std::string& parentSd, const SECURITY_ATTRIBUTES* attributes, std::string& sd,
                         DWORD& error)
{
    const void* requested = attributes ? attributes->lpSecurityDescriptor : nullptr;
    return access::NewObjectSecurity(requested, parentSd.empty() ? nullptr : parentSd.data(), true,
                                     KeyGenericMapping(), sd, error);
}

const GENERIC_MAPPING& KeyGenericMapping()
{
    static const GENERIC_MAPPING mapping = {KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};
    return mapping;
}
} // namespace winsim::registry
