// The descriptor of a new object: what its creator asked for, completed from the creator's
// token and from what the parent passes on.
#include "security/access.h"

#include "security/descriptor.h"
#include "security/token.h"

#include <winerror.h>

namespace winsim::access
{
namespace
{
using namespace winsim::security;

// Never destroyed: a program's end has nothing of them to run.
const SidBytes& CreatorOwner()
{
    static const SidBytes& sid = *new SidBytes(MakeSid(3, {SECURITY_CREATOR_OWNER_RID}));
    return sid;
}

const SidBytes& CreatorGroup()
{
    static const SidBytes& sid = *new SidBytes(MakeSid(3, {SECURITY_CREATOR_GROUP_RID}));
    return sid;
}


// The entries a child of this kind receives from the parent's DACL.
std::vector<Ace> Inherited(const std::vector<BYTE>& parentDacl, bool container, const SidBytes& owner,
                           const SidBytes& group, const GENERIC_MAPPING& mapping)
{
    std::vector<Ace> out;
    for (const auto& ace : DecodeAcl(parentDacl.data()))
    {
        bool toContainer = container && (ace.flags & CONTAINER_INHERIT_ACE);
        bool toObject = ace.flags & OBJECT_INHERIT_ACE;
        if (!toContainer && !toObject)
            continue;
        bool propagate = container && !(ace.flags & NO_PROPAGATE_INHERIT_ACE);
        bool creator = SameSid(ace.sid.data(), CreatorOwner().data()) || SameSid(ace.sid.data(), CreatorGroup().data());
        bool effective = toContainer || !container;
        if (effective)
        {
            Ace applied = ace;
            applied.flags = INHERITED_ACE;
            applied.mask = access::MapGeneric(ace.mask, mapping);
            if (SameSid(ace.sid.data(), CreatorOwner().data()))
                applied.sid = owner;
            else if (SameSid(ace.sid.data(), CreatorGroup().data()))
                applied.sid = group;
            // A plain entry that also passes on unchanged keeps its inheritance flags.
            if (propagate && !creator && toContainer && applied.mask == ace.mask)
                applied.flags = static_cast<BYTE>((ace.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) |
                                                  INHERITED_ACE);
            out.push_back(applied);
            if (applied.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE))
                continue;
        }
        if (propagate)
        {
            Ace passed = ace;
            passed.flags =
                static_cast<BYTE>((ace.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) | INHERIT_ONLY_ACE |
                                  INHERITED_ACE);
            out.push_back(passed);
        }
    }
    return out;
}
} // namespace

std::string InheritedSecurity(const void* parentSd, bool container, const GENERIC_MAPPING& mapping)
{
    Descriptor parent;
    if (!parentSd || !ReadDescriptor(parentSd, parent))
        return {};
    Descriptor d;
    d.owner = parent.owner.value_or(AdministratorsSid());
    d.group = parent.group.value_or(LocalSystemSid());
    d.daclPresent = true;
    // A parent without a DACL grants everything, and so does what it holds.
    if (parent.daclPresent && parent.dacl)
        d.dacl = EncodeAcl(Inherited(*parent.dacl, container, *d.owner, *d.group, mapping));
    d.control = SE_DACL_AUTO_INHERITED;
    auto bytes = SelfRelative(d);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool NewObjectSecurity(const void* requestedSd, const void* parentSd, bool container, const GENERIC_MAPPING& mapping,
                       std::string& selfRelative, DWORD& error)
{
    error = ERROR_SUCCESS;
    Descriptor d;
    if (requestedSd && !ReadDescriptor(requestedSd, d))
    {
        error = ERROR_INVALID_SECURITY_DESCR;
        return false;
    }
    auto token = EffectiveToken();
    if (!d.owner)
        d.owner = token->owner;
    if (!d.group)
        d.group = token->primaryGroup;
    if (!d.daclPresent)
    {
        Descriptor parent;
        std::vector<Ace> inherited;
        if (parentSd && ReadDescriptor(parentSd, parent) && parent.daclPresent && parent.dacl)
            inherited = Inherited(*parent.dacl, container, *d.owner, *d.group, mapping);
        d.daclPresent = true;
        if (!inherited.empty())
        {
            d.dacl = EncodeAcl(inherited);
            d.control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(d.control | SE_DACL_AUTO_INHERITED);
        }
        else
        {
            d.dacl = token->defaultDacl;
        }
    }
    auto bytes = SelfRelative(d);
    selfRelative.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}
} // namespace winsim::access
