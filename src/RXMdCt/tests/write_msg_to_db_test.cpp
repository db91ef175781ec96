// A record stored through the one-shot helper, read back with the sqlite3 shell.
#include "EventLogHelper.h"

#include "RX_ResultCodes.h"
#include "DbDataEditor.h"
#include "UploadDataRecord.h"
#include "standin_install.h"
#include "registry_test_support.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{
using namespace RX::Result;

std::filesystem::path ProductFolder()
{
    return std::filesystem::path(std::getenv("WINSIM_PREFIX")) / "drive_c" / "Program Files" / "Korvalenti" /
           "Brindlex";
}

// The product installed as provisioning installs it: the host's SQLite as "sqlite3.dll" and
// the installation folder registered as `registered`.
void InstallProduct(const std::u16string& registered)
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&sqlite3_libversion), &info);
    std::filesystem::create_directories(ProductFolder());
    std::filesystem::copy_file(info.dli_fname, ProductFolder() / "sqlite3.dll",
                               std::filesystem::copy_options::skip_existing);
    rxtest::PutString(HKEY_LOCAL_MACHINE, u"Software\\Korvalenti\\Brindlex", u"InstalledFolder", registered);
}

// What the sqlite3 shell prints for the query on the product's database.
std::string Shell(const std::string& query)
{
    std::string command = "sqlite3 '" + (ProductFolder() / "rxclevent.db").string() + "' \"" + query + "\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

RX::DataTypes::InsertWarning Command(const std::string& msg)
{
    UploadDataInfo info{};
    CGuid guid;
    guid.Generate();
    info.http_guid = *guid.GetGuid();
    info.type = 0x21000005;
    return RX::DataTypes::InsertWarning(UploadDataRecord(info, msg, false, u""));
}

TEST(WriteMsgToDB, StoresEachRecordInTheInstallationFolder)
{
    // The records of the tests before it in this process are not this test's: it starts
    // without a database.
    for (const char* file : {"rxclevent.db", "rxclevent.db-wal", "rxclevent.db-shm", "rxclevent.db-journal"})
        std::filesystem::remove(ProductFolder() / file);
    for (const char16_t* registered : {u"C:\\Program Files\\Korvalenti\\Brindlex\\", u"C:\\Program Files\\Korvalenti\\Brindlex"})
    {
        SCOPED_TRACE(rxtest::Shown(registered));
        InstallProduct(registered);
        auto command = Command("first");
        ASSERT_EQ(EventLogHelper::WriteMsgToDB(&command, registered, u""), kSuccess);
    }
    EXPECT_EQ(Shell("SELECT id, type, hex(msg), agent_pending, blocked_file_path FROM warning ORDER BY id"),
              "1|553648133|6669727374|0|\n2|553648133|6669727374|0|\n");
    // The same record again is refused, and the table keeps its two rows.
    auto again = Command("again");
    ASSERT_EQ(EventLogHelper::WriteMsgToDB(&again, rxtest::kProductFolder, u""), kSuccess);
    EXPECT_EQ(EventLogHelper::WriteMsgToDB(&again, rxtest::kProductFolder, u""), kConstraintViolated);
    EXPECT_EQ(Shell("SELECT count(*) FROM warning"), "3\n");
}

TEST(WriteMsgToDB, ADatabaseLeftByAnExceptionInATransactionLeavesTheNextWriteWorking)
{
    InstallProduct(rxtest::kProductFolder);
    try
    {
        CSqlDataBase db(rxtest::kProductFolder, std::u16string(rxtest::kProductFolder) + u"rxclevent.db");
        ASSERT_EQ(db.Initialize(), kSuccess);
        CStatement commit;
        CStatement rollback;
        ASSERT_EQ(db.PrepareTransaction(commit, rollback), kSuccess);
        ASSERT_EQ(db.CreateTable(u"held", u"CREATE TABLE held(x)"), kSuccess); // takes the write lock
        throw std::runtime_error("a failure in the middle of the transaction");
    }
    catch (const std::runtime_error&)
    {
    }
    auto command = Command("after");
    EXPECT_EQ(EventLogHelper::WriteMsgToDB(&command, rxtest::kProductFolder, u""), kSuccess);
}

TEST(WriteMsgToDB, AnEmptyInstallationFolderOpensNothing)
{
    InstallProduct(u"");
    auto command = Command("lost");
    EXPECT_EQ(EventLogHelper::WriteMsgToDB(&command, u"", u""), kEmptyArgument);
    EXPECT_EQ(EventLogHelper::WriteMsgToDB(&command, rxtest::kProductFolder, u""), kEmptyArgument);
    EXPECT_FALSE(std::filesystem::exists("rxclevent.db"));
}
} // namespace
