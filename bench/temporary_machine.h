// A machine of the benchmark's own in a temporary folder (WINSIM_PREFIX), with the accounts
// `winsim init` makes (the first user "User", an administrator), removed when the object goes.
#pragma once

#include "security/account_store.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench
{
class TemporaryMachine
{
public:
    TemporaryMachine()
    {
        char pattern[] = "/tmp/winsim-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        m_folder = pattern;
        setenv("WINSIM_PREFIX", pattern, 1);
        winsim::security::InitializeAccounts(u"User", true);
    }
    ~TemporaryMachine()
    {
        std::error_code ec;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ec);
    }
    TemporaryMachine(const TemporaryMachine&) = delete;
    TemporaryMachine& operator=(const TemporaryMachine&) = delete;

    bool Ok() const { return !m_folder.empty(); }

private:
    std::string m_folder;
};
} // namespace bench
