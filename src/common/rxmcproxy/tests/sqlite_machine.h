// The machine of the database tests: the product's SQLite installed in the product folder,
// and the database files of the folder.
#pragma once

#include "manifest.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace sqlitetest
{
inline constexpr const char16_t* kFolder = u"C:\\Program Files\\Korvalenti\\Brindlex";

inline std::filesystem::path HostFolder()
{
    return std::filesystem::path(std::getenv("WINSIM_PREFIX")) / "drive_c" / "Program Files" / "Korvalenti" /
           "Brindlex";
}

// Installs the product's SQLite into the product folder as provisioning does; returns the
// folder (Windows form).
inline std::u16string InstallSqlite()
{
    EXPECT_EQ(rxtest::Reprovision({"sqlite3.dll"}), 0) << "scripts/provision --only sqlite3.dll";
    return kFolder;
}

// Removes the database file of the folder with its journal, log and index, so that a test
// starts without the records of the tests before it.
inline void RemoveDatabase(const std::string& file)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::filesystem::remove(HostFolder() / (file + suffix));
}

// A connection of the test itself, through the host's SQLite, to a file of the folder.
class Connection
{
public:
    explicit Connection(const std::string& file)
    {
        sqlite3_open((HostFolder() / file).string().c_str(), &m_db);
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The first column of the first row, as text ("" when there is none).
    std::string Scalar(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return out;
    }
    int Exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr;
};
} // namespace sqlitetest
