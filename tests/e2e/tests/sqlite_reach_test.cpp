// What a program of the machine reaches through the product's "sqlite3.dll": the files of the
// machine's drives as far as its token may open them, whichever of SQLite's file systems it
// names, and nothing outside the drives, the machine's own database least of all.
#include "product_fixture.h"

#include <filesystem>
#include <optional>
#include <regex>

namespace
{
constexpr const char* kLibrary = "C:\\Program Files\\Korvalenti\\Brindlex\\sqlite3.dll";
constexpr const char* kDatabase = "C:\\Program Files\\Korvalenti\\Brindlex\\rxclevent.db";
constexpr int kOk = 0, kReadOnly = 8, kCantOpen = 14;

class SqliteReach : public rxtest::ProductTest
{
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        ASSERT_EQ(Winsim({"user", "add", "bob"}).status, 0);
        CopyProgram("e2e_sqlite_probe", "Tests/sqlite.exe");
        // The product's database, as the product makes it: the administrator's, read-only
        // for Users.
        ASSERT_EQ(Open("", kDatabase, "rwc", "-", "CREATE TABLE warning (id INTEGER)"), "open 0 exec 0");
    }
    // Runs the probe as the user ("": the machine's first user, an administrator): "open RC"
    // and, when it opened, " exec RC".
    std::string Probe(const std::string& user, const std::vector<std::string>& args,
                      const std::string& library = kLibrary)
    {
        std::vector<std::string> run = {"run"};
        if (!user.empty())
            run.insert(run.end(), {"--user", user});
        run.insert(run.end(), {"C:\\Tests\\sqlite.exe", library});
        run.insert(run.end(), args.begin(), args.end());
        const std::string out = Winsim(run).output;
        std::smatch m;
        static const std::regex said("(open -?[0-9]+)(\\s+exec -?[0-9]+)?");
        if (!std::regex_search(out, m, said))
            return out;
        return m[1].str() + (m[2].matched ? " exec " + m[2].str().substr(m[2].str().rfind(' ') + 1) : "");
    }
    std::string Open(const std::string& user, const std::string& name, const std::string& mode,
                     const std::string& vfs, const std::string& sql)
    {
        return Probe(user, {"open", name, mode, vfs, sql});
    }
    static std::string Said(int open, std::optional<int> exec = std::nullopt)
    {
        return "open " + std::to_string(open) + (exec ? " exec " + std::to_string(*exec) : "");
    }
    // The file systems the library offers that hold files (all but the in-memory one).
    std::vector<std::string> FileSystems()
    {
        std::vector<std::string> names;
        auto out = Winsim({"run", "C:\\Tests\\sqlite.exe", kLibrary, "vfs"}).output;
        std::regex name("^(unix[a-z-]*)$", std::regex::multiline);
        for (std::sregex_iterator it(out.begin(), out.end(), name), end; it != end; ++it)
            names.push_back((*it)[1]);
        return names;
    }
    std::filesystem::path ProductFile(const std::string& name) const
    {
        return m_prefix / "drive_c" / "Program Files" / "Korvalenti" / "Brindlex" / name;
    }
};

// Every file system SQLite offers decides as CreateFileW does under the caller's token: a
// standard user reads the product's database but cannot write it or plant a database beside
// it, by the file system's name or a "file:" name's "vfs=".
TEST_F(SqliteReach, EveryFileSystemOpensOnlyWhatTheUsersTokenMay)
{
    const auto systems = FileSystems();
    ASSERT_GE(systems.size(), 4u) << "unix, unix-excl, unix-dotfile, unix-none";
    for (const auto& vfs : systems)
    {
        SCOPED_TRACE(vfs);
        const std::string planted = std::string("C:\\Program Files\\Korvalenti\\Brindlex\\planted-") + vfs + ".db";
        struct Case
        {
            const char* name;
            std::string user, file, mode, vfs, sql, said;
        } cases[] = {
            {"a standard user reads the product's database", "bob", kDatabase, "ro", vfs,
             "SELECT count(*) FROM warning", Said(kOk, kOk)},
            {"but cannot add to it", "bob", kDatabase, "rw", vfs, "INSERT INTO warning VALUES (1)",
             Said(kOk, kReadOnly)},
            {"nor plant a database beside it", "bob", planted, "rwc", vfs, "CREATE TABLE t (a)", Said(kCantOpen)},
            {"nor through a file: name", "bob", "file:" + planted + "?vfs=" + vfs, "rwc", "-", "CREATE TABLE t (a)",
             Said(kCantOpen)},
            {"in a folder of his own he makes one", "bob", "C:\\Users\\bob\\mine-" + vfs + ".db", "rwc", vfs,
             "CREATE TABLE t (a)", Said(kOk, kOk)},
            {"an administrator adds to the product's database", "", kDatabase, "rw", vfs,
             "INSERT INTO warning VALUES (2)", Said(kOk, kOk)},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(Open(c.user, c.file, c.mode, c.vfs, c.sql), c.said);
        }
        EXPECT_FALSE(std::filesystem::exists(ProductFile("planted-" + vfs + ".db")));
    }
    EXPECT_EQ(Open("bob", kDatabase, "ro", "-", "SELECT 1 FROM warning WHERE id = 1"), Said(kOk, kOk));
}

// A name outside the machine's drives names no file to a program of the machine, as a
// Windows program names none outside its file systems: not the machine's database (by its
// host path, or climbing out of a drive), not a new file of the host, for any user.
TEST_F(SqliteReach, NoNameOutsideTheDrivesOpens)
{
    const std::string machineDb = (m_prefix / "machine.db").string();
    const auto outside = m_prefix / "outside.db";
    const auto climbed = (m_prefix / "drive_c" / ".." / "machine.db").string();
    auto systems = FileSystems();
    systems.push_back("-");
    for (const std::string user : {"bob", ""})
        for (const auto& vfs : user.empty() ? std::vector<std::string>{"-", "unix-excl"} : systems)
        {
            SCOPED_TRACE((user.empty() ? "an administrator" : user) + " through " + vfs);
            struct Case
            {
                const char* name;
                std::string file, mode, sql;
            } cases[] = {
                {"the machine's database", machineDb, "rw",
                 "UPDATE reg_value SET data = 'Administrators' WHERE name = 'Groups'"},
                {"the machine's database, climbing out of the drive", climbed, "ro", "SELECT 1"},
                {"the machine's database as a file: name", "file:" + machineDb, "ro", "SELECT 1"},
                {"the machine's database from C:\\..", "C:\\..\\..\\machine.db", "ro", "SELECT 1"},
                {"a new file of the host", outside.string(), "rwc", "CREATE TABLE t (a)"},
            };
            for (const auto& c : cases)
            {
                SCOPED_TRACE(c.name);
                EXPECT_EQ(Open(user, c.file, c.mode, vfs, c.sql), Said(kCantOpen));
            }
            EXPECT_FALSE(std::filesystem::exists(outside));
        }
    // The machine itself still works for the standard user, and he is no administrator.
    EXPECT_EQ(RunRXMdCt({"/Admin"}, {.user = "bob"}), 1u);
}

// A copy of the library under another name is the same library: its file systems decide the
// same.
TEST_F(SqliteReach, ACopyUnderAnotherNameDecidesTheSame)
{
    std::filesystem::copy_file(ProductFile("sqlite3.dll"), m_prefix / "drive_c" / "Tests" / "other.dll");
    for (const std::string vfs : {"-", "unix-excl"})
    {
        SCOPED_TRACE(vfs);
        const std::string other = "C:\\Tests\\other.dll";
        EXPECT_EQ(Probe("bob", {"open", kDatabase, "rw", vfs, "INSERT INTO warning VALUES (3)"}, other),
                  Said(kOk, kReadOnly));
        EXPECT_EQ(Probe("bob", {"open", (m_prefix / "machine.db").string(), "ro", vfs, "SELECT 1"}, other),
                  Said(kCantOpen));
    }
}

// The product's library is its own, not the machine's database engine: its shutdown (as the
// product's database wrapper makes one when it is done) leaves the registry working in the same
// process, also for a statement that needs a temporary table (a value's deletion).
TEST_F(SqliteReach, TheLibrarysShutdownLeavesTheRegistryWorking)
{
    const auto r = Winsim({"run", "C:\\Tests\\sqlite.exe", kLibrary, "shutdown"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("shutdown 0\nregistry 0\n"), std::string::npos) << r.output;
}
} // namespace
