#include "security/acl.h"

#include <cstring>

namespace winsim::security
{
namespace
{
const BYTE* Bytes(const void* p)
{
    return static_cast<const BYTE*>(p);
}

// Where the SID of an entry starts, or 0 when the entry is too short for its kind.
size_t SidOffset(const BYTE* ace, size_t size)
{
    BYTE type = ace[0];
    if (!IsObjectAceType(type))
        return size >= 8 ? 8 : 0;
    if (size < 12)
        return 0;
    DWORD flags;
    std::memcpy(&flags, ace + 8, 4);
    size_t offset = 12;
    if (flags & ACE_OBJECT_TYPE_PRESENT)
        offset += sizeof(GUID);
    if (flags & ACE_INHERITED_OBJECT_TYPE_PRESENT)
        offset += sizeof(GUID);
    return offset <= size ? offset : 0;
}

bool ValidAce(const BYTE* ace, size_t size)
{
    size_t offset = SidOffset(ace, size);
    if (offset == 0 || offset + 8 > size)
        return false;
    const void* sid = ace + offset;
    return ValidSid(sid) && offset + SidLength(sid) <= size;
}
} // namespace

bool IsObjectAceType(BYTE type)
{
    return type == ACCESS_ALLOWED_OBJECT_ACE_TYPE || type == ACCESS_DENIED_OBJECT_ACE_TYPE ||
           type == SYSTEM_AUDIT_OBJECT_ACE_TYPE;
}

bool ValidAcl(const void* p)
{
    if (!p)
        return false;
    ACL header;
    std::memcpy(&header, p, sizeof header);
    if (header.AclRevision < MIN_ACL_REVISION || header.AclRevision > MAX_ACL_REVISION ||
        header.AclSize < sizeof(ACL))
        return false;
    size_t offset = sizeof(ACL);
    for (WORD i = 0; i < header.AceCount; ++i)
    {
        if (offset + sizeof(ACE_HEADER) > header.AclSize)
            return false;
        ACE_HEADER ace;
        std::memcpy(&ace, Bytes(p) + offset, sizeof ace);
        if (ace.AceSize < sizeof(ACE_HEADER) || offset + ace.AceSize > header.AclSize ||
            !ValidAce(Bytes(p) + offset, ace.AceSize))
            return false;
        offset += ace.AceSize;
    }
    return true;
}

size_t AclBytesInUse(const void* p)
{
    ACL header;
    std::memcpy(&header, p, sizeof header);
    size_t offset = sizeof(ACL);
    for (WORD i = 0; i < header.AceCount; ++i)
    {
        ACE_HEADER ace;
        std::memcpy(&ace, Bytes(p) + offset, sizeof ace);
        offset += ace.AceSize;
    }
    return offset;
}

std::vector<Ace> DecodeAcl(const void* p)
{
    std::vector<Ace> aces;
    ACL header;
    std::memcpy(&header, p, sizeof header);
    size_t offset = sizeof(ACL);
    for (WORD i = 0; i < header.AceCount; ++i)
    {
        const BYTE* raw = Bytes(p) + offset;
        ACE_HEADER h;
        std::memcpy(&h, raw, sizeof h);
        Ace ace;
        ace.type = h.AceType;
        ace.flags = h.AceFlags;
        std::memcpy(&ace.mask, raw + 4, 4);
        if (IsObjectAceType(h.AceType))
        {
            DWORD flags;
            std::memcpy(&flags, raw + 8, 4);
            size_t at = 12;
            if (flags & ACE_OBJECT_TYPE_PRESENT)
            {
                GUID g;
                std::memcpy(&g, raw + at, sizeof g);
                ace.objectType = g;
                at += sizeof g;
            }
            if (flags & ACE_INHERITED_OBJECT_TYPE_PRESENT)
            {
                GUID g;
                std::memcpy(&g, raw + at, sizeof g);
                ace.inheritedObjectType = g;
            }
        }
        ace.sid = CopyOf(raw + SidOffset(raw, h.AceSize));
        aces.push_back(std::move(ace));
        offset += h.AceSize;
    }
    return aces;
}

void EncodeAce(const Ace& ace, std::vector<BYTE>& out)
{
    size_t start = out.size();
    out.resize(start + 8);
    out[start] = ace.type;
    out[start + 1] = ace.flags;
    std::memcpy(&out[start + 4], &ace.mask, 4);
    if (IsObjectAceType(ace.type))
    {
        DWORD flags = (ace.objectType ? ACE_OBJECT_TYPE_PRESENT : 0) |
                      (ace.inheritedObjectType ? ACE_INHERITED_OBJECT_TYPE_PRESENT : 0);
        auto append = [&out](const void* data, size_t n) {
            out.insert(out.end(), Bytes(data), Bytes(data) + n);
        };
        append(&flags, 4);
        if (ace.objectType)
            append(&*ace.objectType, sizeof(GUID));
        if (ace.inheritedObjectType)
            append(&*ace.inheritedObjectType, sizeof(GUID));
    }
    out.insert(out.end(), ace.sid.begin(), ace.sid.end());
    WORD size = static_cast<WORD>(out.size() - start);
    std::memcpy(&out[start + 2], &size, 2);
}

std::vector<BYTE> EncodeAcl(const std::vector<Ace>& aces)
{
    std::vector<BYTE> out(sizeof(ACL));
    bool objects = false;
    for (const auto& ace : aces)
    {
        EncodeAce(ace, out);
        objects = objects || IsObjectAceType(ace.type);
    }
    ACL header{};
    header.AclRevision = objects ? ACL_REVISION_DS : ACL_REVISION;
    header.AclSize = static_cast<WORD>(out.size());
    header.AceCount = static_cast<WORD>(aces.size());
    std::memcpy(out.data(), &header, sizeof header);
    return out;
}
} // namespace winsim::security
