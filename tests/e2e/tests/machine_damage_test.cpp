// A machine whose machine.db is damaged: every command says so once (the file, SQLite's words,
// what to do) and fails, and `winsim init` fails without writing into it.
#include "machine_fixture.h"
#include "table_rows.h"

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
// is unchanged: a damage written after it is said as before, also one that sets the file's
// modification time back.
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
    } cases[] = {{"8 bytes mid-file", false}, {"8 bytes mid-file, the modification time set back", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.damage);
        // A check once the file's last change is a few seconds old keeps its answer.
        std::this_thread::sleep_for(3s);
        ASSERT_EQ(Winsim({"ps"}).status, 0);
        ASSERT_TRUE(std::filesystem::exists(m_prefix / "machine.db-checked"));
        const auto modified = std::filesystem::last_write_time(db);
        {
            std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>(sound.size() / 2));
            file.write("\xde\xad\xbe\xef\xde\xad\xbe\xef", 8);
        }
        if (c.timeSetBack)
            std::filesystem::last_write_time(db, modified);
        auto r = Winsim({"ps"});
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_EQ(Count(r.output, "is damaged"), 1u) << r.output;
        std::ofstream(db, std::ios::binary | std::ios::trunc) << sound;
    }
}
} // namespace
