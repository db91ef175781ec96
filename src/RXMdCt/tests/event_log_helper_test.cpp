// The module controller's event written through the one-shot helper, read back with the
// machine's own tool.
#include "EventLogHelper.h"

#include "RX_ResultCodes.h"
#include "core/machine_init.h"
#include "security/token.h"
#include "core/text.h"
#include "registry_test_support.h"
#include "standin_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// What `winsim events` prints for the machine of this test.
std::string WinsimEvents()
{
    std::string command = std::string(std::getenv("RX_BIN_DIR")) + "/winsim events";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

TEST(EventLogHelper, WritesTheModuleControllersWarningToTheProductLog)
{
    winsim::init::RunAll(winsim::init::Options());
    // The product's message library in its folder, so that the event reads with its texts.
    rxtest::InstallStandin("RXEvtMsg.dll");
    rxtest::PutString(HKEY_LOCAL_MACHINE, u"Software\\Korvalenti\\Brindlex", u"InstalledFolder",
                       rxtest::kProductFolder);

    RX::DataTypes::EventLogData event(1, EVENTLOG_WARNING_TYPE, 1, 1023);
    ASSERT_EQ(EventLogHelper::WriteEventLog(&event), RX::Result::kSuccess);

    const std::string out = WinsimEvents();
    const std::string user = winsim::text::ToUtf8(winsim::security::CurrentUserSidString());
    EXPECT_NE(out.find("Korvalenti Brindlex/Brindlex Warning category=1 id=1023 user=" + user +
                       ": -- [Firewall] The firewall drivers could not be updated"),
              std::string::npos)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST(EventLogHelper, ADisabledEventLogWritesNothing)
{
    winsim::init::RunAll(winsim::init::Options());
    rxtest::PutDword(HKEY_LOCAL_MACHINE, u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\EventLog", u"Enable", 0);
    RX::DataTypes::EventLogData event(1, EVENTLOG_WARNING_TYPE, 1, 1023);
    EXPECT_EQ(EventLogHelper::WriteEventLog(&event), RX::Result::kNothingDone);
    EXPECT_EQ(WinsimEvents(), "");
}
} // namespace
