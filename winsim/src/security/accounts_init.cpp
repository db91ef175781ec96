// What `winsim init` writes for the accounts: the machine's SID and its first user
// (--user NAME, default "User"; an administrator unless --no-admin). On a machine made already
// a first user of another name or kind is refused; the step runs before those that change a
// made machine (the version's), so that the refusal leaves it as it was.
#include "core/machine_init.h"
#include "core/text.h"
#include "security/account_store.h"
#include "security/accounts.h"

#include <stdexcept>

namespace
{
void InitUsers(const winsim::init::Options& options)
{
    if (options.Flag("admin") && options.Flag("no-admin"))
        throw std::runtime_error("init: --admin and --no-admin exclude each other");
    std::optional<std::u16string> name;
    if (auto user = options.Value("user"))
        name = winsim::text::FromUtf8(*user);
    std::optional<bool> admin;
    if (options.Flag("admin") || options.Flag("no-admin"))
        admin = options.Flag("admin");
    winsim::security::InitializeAccounts(name, admin);
}
} // namespace

WINSIM_INIT_STEP(20, InitUsers, "user:,admin,no-admin");
