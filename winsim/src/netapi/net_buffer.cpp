#include "netapi/net_buffer.h"

#include "core/text.h"
#include "security/accounts.h"

#include <cstring>

namespace winsim::netapi
{
LPBYTE Pack(const void* record, size_t recordSize, const std::vector<StringField>& strings)
{
    size_t size = recordSize;
    for (const auto& s : strings)
        size += (s.text.size() + 1) * sizeof(WCHAR);
    auto block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size));
    if (!block)
        return nullptr;
    std::memcpy(block, record, recordSize);
    BYTE* next = block + recordSize;
    for (const auto& s : strings)
    {
        std::memcpy(next, s.text.c_str(), (s.text.size() + 1) * sizeof(WCHAR));
        std::memcpy(block + s.offset, &next, sizeof next);
        next += (s.text.size() + 1) * sizeof(WCHAR);
    }
    return block;
}

bool IsLocalServer(LPCWSTR server)
{
    if (!server || !*server)
        return true;
    std::u16string_view name(server);
    if (name.substr(0, 2) == u"\\\\")
        name.remove_prefix(2);
    return text::EqualNoCase(name, security::ComputerName());
}
} // namespace winsim::netapi
