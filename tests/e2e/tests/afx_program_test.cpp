// A framework program run on a machine: the entry runs the application object, the hidden
// frame handles the posted message and shows a message box captioned with the program's
// name (read whole from an image path longer than MAX_PATH too), and the process exit code is
// ExitInstance's, all 32 bits of it.
#include "machine_fixture.h"
#include "table_rows.h"

namespace
{
class AfxProgram : public rxtest::MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_EQ(Winsim({"init"}).status, 0);
        CopyProgram("afx_probe", "Tests/AfxProbe.exe");
    }
};

TEST_F(AfxProgram, ExitCodeComesFromExitInstance)
{
    struct Case
    {
        const char* queued; // the box's answer, or null for the default button (Yes)
        std::vector<std::string> args;
        const char* exitLine;
    } cases[] = {
        {"yes", {"8004021C"}, "exit code 0x8004021C"},
        {nullptr, {"4020E"}, "exit code 0x0004020E"},
        {"no", {"8004021C"}, "exit code 0x00000001"},
        {nullptr, {"/fail"}, "exit code 0x80040201"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        if (c.queued)
        {
            ASSERT_EQ(Winsim({"msgbox", "answer", c.queued}).status, 0);
        }
        std::vector<std::string> args = {"run", "C:\\Tests\\AfxProbe.exe"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = Winsim(args);
        EXPECT_NE(r.output.find(c.exitLine), std::string::npos) << c.args[0] << ": " << r.output;
    }
    auto journal = Winsim({"journal"}).output;
    EXPECT_NE(journal.find(
                  "MessageBoxW: caption=\"AfxProbe\" type=0x00000024 text=\"Exit with the code?\" answer=6 "
                  "(Yes, queued)"),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find("answer=7 (No, queued)"), std::string::npos) << journal;
}

TEST_F(AfxProgram, AProgramDeepBelowItsDriveKnowsItsName)
{
    // Five folders of 60 characters: the image path is past 300.
    std::string folder = "Tests";
    for (char c = 'a'; c < 'f'; ++c)
        folder += "/" + std::string(60, c);
    CopyProgram("afx_probe", folder + "/DeepProbe.exe");
    std::string windows = "C:\\" + folder + "\\DeepProbe.exe";
    for (auto& c : windows)
        if (c == '/')
            c = '\\';
    auto r = Winsim({"run", windows, "1"});
    EXPECT_NE(r.output.find("exit code 0x00000001"), std::string::npos) << r.output;
    auto journal = Winsim({"journal"}).output;
    EXPECT_NE(journal.find("MessageBoxW: caption=\"DeepProbe\""), std::string::npos) << journal;
}
} // namespace
