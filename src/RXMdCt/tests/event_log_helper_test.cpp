// The module controller's event written through the one-shot helper, read back with the
// machine's own tool.
#include "EventLogHelper.h"

#include "RX_ResultCodes.h"
#include "registry_test_support.h"
#include "programs.h"
#include "standin_install.h"

#include <winsim/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// What `winsim events` prints for the machine of this test process.
std::string WinsimEvents()
{
    return rxtest::Winsim({"events"}).output;
}

// Where each event's line begins in what it prints (each begins with its time and "pid=").
std::vector<size_t> EventStarts(const std::string& printed)
{
    std::vector<size_t> starts;
    for (size_t at = printed.find("Z pid="); at != std::string::npos; at = printed.find("Z pid=", at + 1))
    {
        const size_t newline = printed.rfind('\n', at);
        starts.push_back(newline == std::string::npos ? 0 : newline + 1);
    }
    return starts;
}

// What it prints of the events written since it printed `before`: the tests of this process
// share its machine, and the earlier events come first. They are counted, not compared: an
// earlier event may read otherwise now, its source's message library registered or gone since.
std::string EventsSince(const std::string& before)
{
    const std::string out = WinsimEvents();
    const size_t earlier = EventStarts(before).size();
    const std::vector<size_t> starts = EventStarts(out);
    EXPECT_GE(starts.size(), earlier) << "the earlier events stay";
    return starts.size() > earlier ? out.substr(starts[earlier]) : std::string();
}

constexpr const char16_t* kSettings = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\EventLog";

TEST(EventLogHelper, WritesTheModuleControllersWarningToTheProductLog)
{
    winsim::testing::InitMachine();
    const std::string before = WinsimEvents();
    // The product's message library in its folder, so that the event reads with its texts.
    rxtest::InstallStandin("RXEvtMsg.dll");
    rxtest::PutString(HKEY_LOCAL_MACHINE, u"Software\\Korvalenti\\Brindlex", u"InstalledFolder",
                       rxtest::kProductFolder);

    RX::DataTypes::EventLogData event(1, EVENTLOG_WARNING_TYPE, 1, 1023);
    ASSERT_EQ(EventLogHelper::WriteEventLog(&event), RX::Result::kSuccess);

    const std::string out = EventsSince(before);
    // The writer's account as the event viewer names it, and its category labelled.
    EXPECT_NE(out.find("Korvalenti Brindlex/Brindlex Warning category=1 id=1023 user=WINSIM\\User"
                       ": -- [category: Firewall] The firewall drivers could not be updated"),
              std::string::npos)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST(EventLogHelper, ADisabledEventLogWritesNothing)
{
    winsim::testing::InitMachine();
    const std::string before = WinsimEvents();
    rxtest::PutDword(HKEY_LOCAL_MACHINE, kSettings, u"Enable", 0);
    RX::DataTypes::EventLogData event(1, EVENTLOG_WARNING_TYPE, 1, 1023);
    EXPECT_EQ(EventLogHelper::WriteEventLog(&event), RX::Result::kNothingDone);
    EXPECT_EQ(EventsSince(before), "");
    rxtest::Key settings; // the log on again for the tests after it
    if (rxtest::Open(HKEY_LOCAL_MACHINE, kSettings, settings, KEY_SET_VALUE) == ERROR_SUCCESS)
        RegDeleteValueW(settings.Get(), u"Enable");
}
} // namespace
