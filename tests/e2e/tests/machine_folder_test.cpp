// The tool on a folder that is not a working machine: one that holds none, one that cannot be
// written, and one on a full disk.
#include "machine_fixture.h"

#include <algorithm>
#include <fstream>
#include <sys/mount.h>

namespace
{
using rxtest::MachineTest;

TEST_F(MachineTest, AFolderWithoutAMachineIsSaidAndLeftAsItIs)
{
    auto expectNoMachine = [&](const char* folder) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"reg", "query", "HKLM\\Software"}, {"sc", "query", "Any"}, {"ps"}, {"server"}})
        {
            auto r = Winsim(command);
            EXPECT_NE(r.status, 0) << folder << ": " << command[0];
            EXPECT_NE(r.output.find("holds no machine; make one with 'winsim init'"), std::string::npos)
                << folder << ": " << r.output;
        }
    };
    expectNoMachine("an empty folder");
    EXPECT_TRUE(std::filesystem::is_empty(m_prefix)) << "no empty machine made in silence";

    std::ofstream(m_prefix / "machine.db").close();
    expectNoMachine("a folder with an empty machine.db");
    std::filesystem::remove(m_prefix / "machine.db");

    auto failed = Winsim({"init", "--os", "bogus"});
    EXPECT_NE(failed.status, 0) << failed.output;
    expectNoMachine("a folder after a failed init");
    EXPECT_FALSE(std::filesystem::exists(m_prefix / "machine.db")) << "the failed init left nothing";
    ASSERT_EQ(Winsim({"init"}).status, 0);
    auto r = Winsim({"reg", "query", "HKLM\\Software"});
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(MachineTest, AMachineFolderThatCannotBeWrittenGivesOneClearError)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    ASSERT_EQ(Winsim({"sc", "create", "Stopped", "binPath=", "C:\\x.exe"}).status, 0);
    // A read-only mount over the machine: even root cannot write it.
    if (mount(m_prefix.c_str(), m_prefix.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, m_prefix.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "cannot mount the machine folder read-only here";
    auto r = Winsim({"ps"});
    // A service's start writes its claim first: it fails as that write did, not as a service
    // that already runs.
    auto start = Winsim({"sc", "start", "Stopped"});
    umount(m_prefix.c_str());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("cannot be written: Read-only file system"), std::string::npos) << r.output;
    EXPECT_LE(std::count(r.output.begin(), r.output.end(), '\n'), 3) << "no retries: " << r.output;
    EXPECT_EQ(start.status, 19) << start.output;
    EXPECT_NE(start.output.find("FAILED 19:\n\nThe media is write protected."), std::string::npos) << start.output;
}

// A small file system of its own under the machine folder, gone with the test.
class FullDiskTest : public MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        if (mount("tmpfs", m_prefix.c_str(), "tmpfs", 0, "size=4m") != 0)
            GTEST_SKIP() << "cannot mount a small file system here";
        m_mounted = true;
        ASSERT_EQ(Winsim({"init"}).status, 0);
    }
    void TearDown() override
    {
        if (m_mounted)
            umount2(m_prefix.c_str(), MNT_DETACH);
        MachineTest::TearDown();
    }
    // Fills the file system up with a plain file.
    void Fill()
    {
        std::ofstream fill(m_prefix / "fill", std::ios::binary);
        const std::string block(4096, 'x');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())))
        {
        }
    }
    static std::vector<std::string> AddBig(const std::string& key)
    {
        return {"reg", "add", key, "/v", "Big", "/t", "REG_SZ", "/d", std::string(8000, 'x'), "/f"};
    }

    bool m_mounted = false;
};

TEST_F(FullDiskTest, AWriteAnswersWithAMessageThatSaysSo)
{
    Fill();
    auto r = Winsim(AddBig("HKLM\\Software\\Full"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("not enough space on the disk"), std::string::npos) << r.output;
}

TEST_F(FullDiskTest, DeletingStillWorksAndFreesSpace)
{
    ASSERT_EQ(Winsim(AddBig("HKLM\\Software\\Kept")).status, 0);
    ASSERT_EQ(Winsim({"reg", "add", "HKLM\\Software\\Kept", "/v", "Small", "/d", "1", "/f"}).status, 0);
    Fill();
    auto r = Winsim(AddBig("HKLM\\Software\\Other"));
    EXPECT_NE(r.output.find("not enough space on the disk"), std::string::npos) << "a write still fails: " << r.output;

    r = Winsim({"reg", "delete", "HKLM\\Software\\Kept", "/v", "Small", "/f"});
    EXPECT_EQ(r.status, 0) << r.output;
    r = Winsim({"reg", "delete", "HKLM\\Software\\Kept", "/f"});
    EXPECT_EQ(r.status, 0) << r.output;
    r = Winsim({"reg", "query", "HKLM\\Software\\Kept"});
    EXPECT_NE(r.status, 0) << "the key is gone for the next process: " << r.output;
    // The space held back for deletions is there again for the next one.
    EXPECT_TRUE(std::filesystem::exists(m_prefix / "machine.reserve"));
    std::filesystem::remove(m_prefix / "fill");

    r = Winsim(AddBig("HKLM\\Software\\Other"));
    EXPECT_EQ(r.status, 0) << "writes work once there is space: " << r.output;
}

// Every command of sc that writes the service store on a full disk says so with its status and
// changes nothing; a deletion frees space and still works, and the services can still be read.
TEST_F(FullDiskTest, EachServiceCommandAnswersWhatHappened)
{
    for (const char* name : {"Kept", "Doomed"})
        ASSERT_EQ(Winsim({"sc", "create", name, "binPath=", "C:\\x.exe"}).status, 0);
    ASSERT_EQ(Winsim({"sc", "create", "Drv", "binPath=", "C:\\d.sys", "type=", "kernel"}).status, 0);
    ASSERT_EQ(Winsim({"sc", "start", "Drv"}).status, 0);
    Fill();
    struct Case
    {
        std::vector<std::string> command;
        int status;
        const char* answer;
    };
    const Case cases[] = {
        {{"create", "New", "binPath=", "C:\\x.exe"}, 112, "[SC] CreateService FAILED 112:"},
        {{"config", "Kept", "start=", "auto"}, 112, "[SC] ChangeServiceConfig FAILED 112:"},
        {{"sdset", "Kept", "D:(A;;GA;;;SY)"}, 112, "[SC] SetServiceObjectSecurity FAILED 112:"},
        {{"start", "Kept"}, 112, "[SC] StartService FAILED 112:"},
        {{"stop", "Drv"}, 112, "[SC] ControlService FAILED 112:"},
        {{"delete", "Doomed"}, 0, "[SC] DeleteService SUCCESS"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command[0]);
        std::vector<std::string> command{"sc"};
        command.insert(command.end(), c.command.begin(), c.command.end());
        auto r = Winsim(command);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.answer), std::string::npos) << r.output;
        if (c.status != 0)
        {
            EXPECT_NE(r.output.find("There is not enough space on the disk."), std::string::npos) << r.output;
        }
    }
    auto r = Winsim({"sc", "qc", "New"});
    EXPECT_EQ(r.status, 1060 & 0xFF) << "no service half made: " << r.output;
    r = Winsim({"sc", "qc", "Doomed"});
    EXPECT_EQ(r.status, 1060 & 0xFF) << r.output;
    r = Winsim({"sc", "qc", "Kept"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("DEMAND_START"), std::string::npos) << r.output;
    r = Winsim({"sc", "sdshow", "Kept"});
    EXPECT_NE(r.output.find("(A;;CCLCSWRPWPDTLOCRRC;;;SY)"), std::string::npos) << r.output;
    r = Winsim({"sc", "query", "Kept"});
    EXPECT_NE(r.output.find("STOPPED"), std::string::npos) << r.output;
    r = Winsim({"sc", "query", "Drv"});
    EXPECT_NE(r.output.find("RUNNING"), std::string::npos) << r.output;
}

// What a write put in the log is in the database once its process has gone: a machine at rest
// keeps an empty log, whose space is the disk's again.
TEST_F(FullDiskTest, AMachineAtRestKeepsAnEmptyLog)
{
    ASSERT_EQ(Winsim(AddBig("HKLM\\Software\\Rest")).status, 0);
    const auto log = m_prefix / "machine.db-wal";
    ASSERT_TRUE(std::filesystem::exists(log));
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
    auto r = Winsim({"reg", "query", "HKLM\\Software\\Rest", "/v", "Big"});
    EXPECT_EQ(r.status, 0) << r.output;
}
} // namespace
