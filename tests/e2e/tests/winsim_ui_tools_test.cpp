// `winsim msgbox`, `winsim casesensitive`, `winsim events` and `winsim journal` on a machine.
#include "machine_fixture.h"

#include <algorithm>

namespace
{
using rxtest::MachineTest;

TEST_F(MachineTest, MsgboxAnswerTakesButtonsByNumberOrName)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    struct Case
    {
        const char* answer;
        int status;
        const char* output;
    } cases[] = {
        {"6", 0, "queued 6 (Yes)\n"},
        {"idcancel", 0, "queued 2 (Cancel)\n"},
        {"Try Again", 0, "queued 10 (Try Again)\n"},
        {"close", 0, "queued 8 (Close)\n"},
        {"12", 1, "is no button"},
        {"maybe", 1, "is no button"},
    };
    for (const auto& c : cases)
    {
        auto r = Winsim({"msgbox", "answer", c.answer});
        EXPECT_EQ(r.status, c.status) << c.answer;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << c.answer << ": " << r.output;
    }
    EXPECT_EQ(Winsim({"msgbox", "answer"}).status, 1);
}

TEST_F(MachineTest, CaseSensitiveFlagOfADirectory)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    std::filesystem::create_directories(m_prefix / "drive_c" / "Program Files" / "Product");
    struct Step
    {
        std::vector<std::string> args;
        int status;
        const char* output;
    } steps[] = {
        {{"casesensitive", "query", "C:\\Program Files\\Product"},
         0,
         "Case sensitive attribute on directory C:\\Program Files\\Product is disabled.\n"},
        {{"casesensitive", "set", "c:\\program files\\product\\"}, 0, "is enabled.\n"},
        {{"casesensitive", "query", "C:\\PROGRAM FILES\\Product"}, 0, "is enabled.\n"},
        {{"casesensitive", "query", "C:\\Program Files"}, 0, "is disabled.\n"},
        {{"casesensitive", "clear", "C:\\Program Files\\Product"}, 0, "is disabled.\n"},
        {{"casesensitive", "set", "C:\\Missing"}, 1, "C:\\Missing: The system cannot find the path specified.\n"},
        {{"casesensitive", "toggle", "C:\\"}, 1, "usage"},
    };
    for (const auto& s : steps)
    {
        auto r = Winsim(s.args);
        EXPECT_EQ(r.status, s.status) << s.args[1];
        EXPECT_NE(r.output.find(s.output), std::string::npos) << s.args[1] << ": " << r.output;
    }
}

// The journal keeps its newest 10,000 entries, as an event log of a fixed size overwrites its
// oldest: the machine's database does not grow with every run.
TEST_F(MachineTest, TheJournalKeepsItsNewestEntries)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    CopyProgram("kernel_probe", "Tests/probe.exe");
    std::uintmax_t size = 0;
    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE(round);
        auto run = Winsim({"run", "C:\\Tests\\probe.exe", "journal", "10050"});
        ASSERT_EQ(run.status, 0) << run.output;
        auto r = Winsim({"journal"});
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 10000);
        EXPECT_NE(r.output.find(" probe: entry 10050\n"), std::string::npos);
        EXPECT_EQ(r.output.find(" probe: entry 50\n"), std::string::npos) << "the oldest went";
        const auto now = std::filesystem::file_size(m_prefix / "machine.db");
        if (round == 2)
            size = now;
        if (round == 3)
        {
            EXPECT_LE(now, size + size / 10) << "the database stays the size the kept entries take";
        }
    }
}

TEST_F(MachineTest, EventsAndJournalOfANewMachineAreEmpty)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    for (const char* command : {"events", "journal"})
    {
        auto r = Winsim({command});
        EXPECT_EQ(r.status, 0) << command << ": " << r.output;
        EXPECT_EQ(r.output, "") << command;
    }
}
} // namespace
