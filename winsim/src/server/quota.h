// The share of the server's connections that each user's processes may hold, so that what
// one user's processes hold cannot make the server refuse another user's process or request
// (Windows charges what a user's programs make to the user's quota): a standard user holds at
// most a quarter of the connections the server takes, the standard users together three
// quarters; the system and the administrators are charged nothing and keep the rest. A
// connection over its user's share is refused with ERROR_NOT_ENOUGH_QUOTA at its hello. A
// process of the host that starts a program as a user (`winsim run --user`) is charged to that
// user from then on.
#pragma once

#include "server/process_record.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace winsim::server
{
// Whether the account is the system or an administrator, answered by the process layer above,
// which knows the accounts (registered at static initialisation); false when it cannot tell.
using PrivilegeChecker = bool (*)(const ProcessIdentity& who);
bool SetPrivilegeChecker(PrivilegeChecker checker);

class ConnectionQuota
{
public:
    // For a server that takes at most `connections` connections.
    explicit ConnectionQuota(size_t connections = SIZE_MAX);
    // Charges a connection of `who` to its user: true with the key to release it by (empty
    // for a user charged nothing), false when the user's share is used up.
    bool Charge(const ProcessIdentity& who, std::u16string& key);
    // Gives back what Charge charged under the key.
    void Release(const std::u16string& key);

private:
    size_t m_userShare;
    size_t m_standardShare;
    size_t m_standard = 0; // what the standard users hold together
    std::unordered_map<std::u16string, size_t> m_held;
};
} // namespace winsim::server
