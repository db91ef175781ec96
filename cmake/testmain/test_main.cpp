// The main of every unit-test program: each test process gets a machine of its own in a
// temporary folder (unless WINSIM_PREFIX names one), with the accounts `winsim init` makes (the
// first user "User", an administrator), removed with whatever still runs on it when the
// process ends.
#include "machine_processes.h"
#include "security/account_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::string created;
    const char* prefix = std::getenv("WINSIM_PREFIX");
    if (!prefix || !*prefix)
    {
        char pattern[] = "/tmp/winsim-test-XXXXXX";
        if (!mkdtemp(pattern))
            return 2;
        created = pattern;
        setenv("WINSIM_PREFIX", pattern, 1);
        try
        {
            winsim::security::InitializeAccounts(u"User", true);
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "the test machine's accounts: %s\n", e.what());
            return 2;
        }
        catch (...)
        {
            std::fprintf(stderr, "the test machine's accounts cannot be made\n");
            return 2;
        }
    }
    int rc = RUN_ALL_TESTS();
    if (!created.empty())
    {
        rxtest::EndMachineProcesses(created);
        std::error_code ec;
        std::filesystem::remove_all(created, ec);
    }
    return rc;
}
