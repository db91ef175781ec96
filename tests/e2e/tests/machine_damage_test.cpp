// A machine whose machine.db is damaged: every command says so once (the file, SQLite's words,
// what to do) and fails, and `winsim init` fails without writing into it. The check behind it
// runs once per run of the machine's server, and the database's log stays small, so that one
// user's writes cost no other user's command a check or a growing log.
#include "machine_fixture.h"
#include "table_rows.h"

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{
using rxtest::MachineTest;

std::string Contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(MachineTest, ADamagedDatabaseIsSaidOnceAndInitLeavesItAlone)
{
    struct Case
    {
        const char* damage;
        void (*apply)(std::fstream& file, std::streamoff size);
        const char* sqliteSays;
    } cases[] = {
        {"8 bytes mid-file",
         [](std::fstream& f, std::streamoff size) {
             f.seekp(size / 2);
             f.write("\xde\xad\xbe\xef\xde\xad\xbe\xef", 8);
         },
         "Page "},
        {"header overwritten",
         [](std::fstream& f, std::streamoff) { f.write(std::string(100, '\0').data(), 100); },
         "file is not a database"},
        {"cut to half", nullptr, "database disk image is malformed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.damage);
        std::filesystem::remove_all(m_prefix);
        ASSERT_EQ(Winsim({"init"}).status, 0);
        ASSERT_EQ(Winsim({"server", "--stop"}).status, 0);
        const auto db = m_prefix / "machine.db";
        const auto size = static_cast<std::streamoff>(std::filesystem::file_size(db));
        if (c.apply)
        {
            std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
            c.apply(file, size);
        }
        else
        {
            std::filesystem::resize_file(db, size / 2);
        }
        const std::string damaged = Contents(db);
        for (const auto& command : std::vector<std::vector<std::string>>{
                 {"reg", "query", "HKLM\\Software\\WinSim"}, {"sc", "query", "EventLog"}, {"ps"}, {"init"}})
        {
            SCOPED_TRACE(command.front());
            auto r = Winsim(command);
            EXPECT_NE(r.status, 0) << r.output;
            EXPECT_EQ(Count(r.output, "is damaged"), 1u) << r.output;
            EXPECT_NE(r.output.find(db.string()), std::string::npos) << r.output;
            EXPECT_NE(r.output.find(c.sqliteSays), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("'winsim init'"), std::string::npos) << r.output;
            EXPECT_EQ(r.output.find("machine ready"), std::string::npos) << r.output;
        }
        EXPECT_EQ(Contents(db), damaged);
    }
}
// The tool keeps a sound answer of the check beside the database and trusts it while the file
// is unchanged: a damage written after it while the machine's server is down is said as before,
// also one that sets the file's modification time back, and one written while a program keeps
// the database open, its log holding pages.
TEST_F(MachineTest, ADamageAfterASoundCheckIsSaid)
{
    using namespace std::chrono_literals;
    const auto db = m_prefix / "machine.db";
    ASSERT_EQ(Winsim({"init"}).status, 0);
    ASSERT_EQ(Winsim({"server", "--stop"}).status, 0);
    const std::string sound = Contents(db);
    struct Case
    {
        const char* damage;
        bool timeSetBack;
        bool logHeld;
        std::streamoff at;
    } cases[] = {{"8 bytes mid-file", false, false, static_cast<std::streamoff>(sound.size() / 2)},
                 {"8 bytes mid-file, the modification time set back", true, false,
                  static_cast<std::streamoff>(sound.size() / 2)},
                 // The head of a page the log does not hold (it holds the value's pages, mid-file among them).
                 {"8 bytes on a page of the file, the log holding pages", false, true, 20 * 4096}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.damage);
        // An open connection keeps the log's pages from going into the database at the last close.
        sqlite3* holder = nullptr;
        if (c.logHeld)
        {
            ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(holder, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
            ASSERT_EQ(Winsim({"reg", "add", "HKLM\\Software\\Held", "/v", "V", "/d", "1", "/f"}).status, 0);
            ASSERT_GT(std::filesystem::file_size(m_prefix / "machine.db-wal"), 0u);
        }
        // A check once the files' last change is a few seconds old keeps its answer.
        std::filesystem::remove(m_prefix / "machine.db-checked");
        std::this_thread::sleep_for(3s);
        ASSERT_EQ(Winsim({"ps"}).status, 0);
        ASSERT_TRUE(std::filesystem::exists(m_prefix / "machine.db-checked"));
        ASSERT_EQ(Winsim({"server", "--stop"}).status, 0);
        const auto modified = std::filesystem::last_write_time(db);
        {
            std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(c.at);
            file.write("\xde\xad\xbe\xef\xde\xad\xbe\xef", 8);
        }
        if (c.timeSetBack)
            std::filesystem::last_write_time(db, modified);
        auto r = Winsim({"ps"});
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_EQ(Count(r.output, "is damaged"), 1u) << r.output;
        if (holder)
            sqlite3_close(holder);
        std::filesystem::remove(m_prefix / "machine.db-wal");
        std::ofstream(db, std::ios::binary | std::ios::trunc) << sound;
    }
}

// While the server that was running when the database was found sound runs, the tool trusts
// that answer, whatever the machine's programs write meanwhile (a standard user's writes in a
// loop cost the administrator's commands no check): only the next run of the server has the
// database checked again, and then a damage is said.
TEST_F(MachineTest, TheCheckRunsOncePerRunOfTheServer)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    ASSERT_EQ(Winsim({"user", "add", "bob"}).status, 0);
    CopyProgram("kernel_probe", "Tests/probe.exe");
    ASSERT_EQ(Winsim({"run", "C:\\Tests\\probe.exe", "exit", "0"}).status, 0); // the server runs
    ASSERT_EQ(Winsim({"ps"}).status, 0);                                         // and the check saw it
    ASSERT_EQ(Winsim({"run", "--user", "bob", "C:\\Tests\\probe.exe", "write-loop", "1", "1"}).status, 0);
    const auto db = m_prefix / "machine.db";
    {
        std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(std::filesystem::file_size(db) / 2));
        file.write("\xde\xad\xbe\xef\xde\xad\xbe\xef", 8);
    }
    auto r = Winsim({"ps"});
    EXPECT_EQ(Count(r.output, "is damaged"), 0u) << "checked again while the same server runs: " << r.output;
    ASSERT_EQ(Winsim({"server", "--stop"}).status, 0);
    r = Winsim({"ps"});
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_EQ(Count(r.output, "is damaged"), 1u) << r.output;
}

// A standard user's large value and his steady small writes beside the administrator's
// reading commands leave the database's log at its kept size: the log a large change grew is
// cut back once no reader is in it, and begun again while others read.
TEST_F(MachineTest, TheLogStaysSmallUnderASteadyWriterWithReaders)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    ASSERT_EQ(Winsim({"user", "add", "bob"}).status, 0);
    CopyProgram("kernel_probe", "Tests/probe.exe");
    const std::string tool = (BinDir() / "winsim").string();
    ASSERT_EQ(Run("/bin/sh", {"-c", "\"$0\" run --user bob 'C:\\Tests\\probe.exe' write-loop 3 24 >/dev/null 2>&1 &", tool})
                  .status,
              0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (std::chrono::steady_clock::now() < end)
        ASSERT_EQ(Winsim({"reg", "query", "HKLM\\Software\\WinSim"}).status, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LE(std::filesystem::file_size(m_prefix / "machine.db-wal"), 5u << 20);
}
} // namespace
