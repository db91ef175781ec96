// What a program of the machine reaches through the product's "sqlite3.dll": the files of the
// machine's drives as far as its token may open them, whichever of SQLite's file systems it
// names, and nothing outside the drives, the machine's own database least of all.
#include "product_fixture.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>

namespace
{
constexpr const char* kLibrary = "C:\\Program Files\\Korvalenti\\Brindlex\\sqlite3.dll";
constexpr const char* kDatabase = "C:\\Program Files\\Korvalenti\\Brindlex\\rxclevent.db";
constexpr int kOk = 0, kBusy = 5, kReadOnly = 8, kCantOpen = 14;
constexpr int kDeleteRefused = 2570, kDeleteNoFile = 5898; // SQLITE_IOERR_DELETE, SQLITE_IOERR_DELETE_NOENT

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
    // Calls a method of the file system `vfs` as the user: the probe's "rc ..." line.
    std::string Method(const std::string& user, const std::string& vfs, const std::vector<std::string>& args)
    {
        std::vector<std::string> run = {"method", vfs};
        run.insert(run.end(), args.begin(), args.end());
        const std::string out = Probe(user, run);
        std::smatch m;
        static const std::regex said("^rc .*$", std::regex::multiline);
        return std::regex_search(out, m, said) ? m.str() : out;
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
        // A lock of "unix-dotfile" is a folder beside the database, which a standard user may
        // not make in the product's folder: his reads there are busy.
        const bool dotLocks = vfs == "unix-dotfile";
        struct Case
        {
            const char* name;
            std::string user, file, mode, vfs, sql, said;
        } cases[] = {
            {"a standard user reads the product's database", "bob", kDatabase, "ro", vfs,
             "SELECT count(*) FROM warning", Said(kOk, dotLocks ? kBusy : kOk)},
            {"but cannot add to it", "bob", kDatabase, "rw", vfs, "INSERT INTO warning VALUES (1)",
             Said(kOk, dotLocks ? kBusy : kReadOnly)},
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

// Every method of every file system that names, opens, deletes or looks at a file, or loads a
// library, gives a standard user the answer Windows gives him: what his token may not delete
// stays, nothing outside the drives exists, temporary files are his own folder's.
TEST_F(SqliteReach, EveryMethodAnswersAsTheUsersToken)
{
    const std::string program = "C:\\Program Files\\Korvalenti\\Brindlex\\RXMdCt.exe";
    const auto hostTemp = m_prefix / "host-temp";
    std::filesystem::create_directory(hostTemp);
    const std::string library = (rxtest::BinDir() / "TestLib.dll").string();
    for (const auto& vfs : FileSystems())
    {
        SCOPED_TRACE(vfs);
        // The folder's time tells whether a file was made and deleted in it.
        const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
        std::filesystem::last_write_time(hostTemp, old);
        struct Case
        {
            const char* name;
            std::vector<std::string> args;
            std::string said; // the start of the probe's line
        } cases[] = {
            {"the product's program by its path", {"delete", ProductFile("RXMdCt.exe").string()},
             "rc " + std::to_string(kDeleteRefused)},
            {"the product's program by its Windows name", {"delete", program}, "rc " + std::to_string(kDeleteRefused)},
            {"a program opened to be deleted when it closes", {"open-delete", ProductFile("KvPfw.exe").string()},
             Said(kCantOpen).replace(0, 4, "rc")},
            {"the machine's database", {"delete", (m_prefix / "machine.db").string()},
             "rc " + std::to_string(kDeleteNoFile)},
            {"a file outside the drives exists", {"access", "/etc/shadow", "exists"}, "rc 0 out 0"},
            {"nor has it a full name", {"fullpath", "/etc/shadow"}, "rc 14"},
            {"the product's program may be written", {"access", program, "readwrite"}, "rc 0 out 0"},
            {"a library outside the drives", {"dlopen", library}, "rc 0 loaded 0"},
            {"a temporary file in a folder of the host", {"temp", hostTemp.string()}, "rc 0"},
            {"a temporary name", {"tempname", kDatabase}, "rc 0 C:\\Users\\bob\\AppData\\Local\\Temp\\etilqs_"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            const std::string said = Method("bob", vfs, c.args);
            EXPECT_EQ(said.substr(0, c.said.size()), c.said) << said;
        }
        EXPECT_TRUE(std::filesystem::exists(ProductFile("RXMdCt.exe")));
        EXPECT_TRUE(std::filesystem::exists(ProductFile("KvPfw.exe")));
        EXPECT_EQ(std::filesystem::last_write_time(hostTemp), old) << "a file was made in the host's folder";
    }
    EXPECT_EQ(Open("bob", ":memory:", "rw", "-", "PRAGMA temp_store_directory = '" + hostTemp.string() + "'"),
              Said(kOk, 1));
    // The machine and the product are whole: the administrator's verb runs.
    EXPECT_EQ(RunRXMdCt({"/Admin"}), 0u);
}

// The shared-memory index of a database's log is the standard user's to write only where his
// token may write it: one he may only read he maps for reading and cannot delete, and one
// that is not there he cannot make in the product's folder.
TEST_F(SqliteReach, TheLogsIndexIsMappedAsTheUsersTokenMay)
{
    const auto wal = ProductFile("wal.db");
    const std::string windows = "C:\\Program Files\\Korvalenti\\Brindlex\\wal.db";
    auto index = wal;
    index += "-shm";
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(wal.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA journal_mode=WAL; CREATE TABLE t (a); INSERT INTO t VALUES (1);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(std::filesystem::exists(index));
    EXPECT_EQ(Method("bob", "-", {"shm", windows, "keep"}), "rc " + std::to_string(kReadOnly));
    EXPECT_EQ(Method("bob", "-", {"shm", windows, "delete"}), "rc " + std::to_string(kReadOnly));
    EXPECT_TRUE(std::filesystem::exists(index)) << "the standard user deleted the index";
    sqlite3_close(writer);
    ASSERT_FALSE(std::filesystem::exists(index));
    EXPECT_EQ(Method("bob", "-", {"shm", windows, "keep"}), "rc " + std::to_string(kCantOpen));
    EXPECT_FALSE(std::filesystem::exists(index)) << "the standard user made an index in the product's folder";
    // The administrator maps it for writing.
    EXPECT_EQ(Method("", "-", {"shm", windows, "delete"}), "rc 0");
}

// What the standard user's token allows, the methods do: his own files he deletes, opens to
// delete and finds, and the product's libraries he loads.
TEST_F(SqliteReach, TheMethodsDoWhatTheUsersTokenMay)
{
    const std::string mine = "C:\\Users\\bob\\mine.db";
    ASSERT_EQ(Open("bob", mine, "rwc", "-", "CREATE TABLE t (a)"), Said(kOk, kOk));
    EXPECT_EQ(Method("bob", "-", {"access", mine, "readwrite"}), "rc 0 out 1");
    EXPECT_EQ(Method("bob", "-", {"access", kDatabase, "exists"}), "rc 0 out 1");
    EXPECT_EQ(Method("bob", "-", {"dlopen", "C:\\Program Files\\Korvalenti\\Brindlex\\KvDbg64.dll"}),
              "rc 0 loaded 1");
    EXPECT_EQ(Method("bob", "-", {"delete", mine}), "rc 0");
    EXPECT_FALSE(std::filesystem::exists(m_prefix / "drive_c" / "Users" / "bob" / "mine.db"));
    ASSERT_EQ(Open("bob", mine, "rwc", "-", "CREATE TABLE t (a)"), Said(kOk, kOk));
    EXPECT_EQ(Method("bob", "-", {"open-delete", mine}), "rc 0");
    EXPECT_FALSE(std::filesystem::exists(m_prefix / "drive_c" / "Users" / "bob" / "mine.db"));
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
