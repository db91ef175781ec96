// A machine whose registry an earlier build wrote (names upper-cased for ASCII and Latin-1
// only, no kept counts) opens with its data, finds its names by the full case mapping, and
// keeps names that now compare equal.
#include "machine_fixture.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>

namespace
{
class RegOldMachine : public rxtest::MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        std::ifstream in((rxtest::SourceDir() / "tests/e2e/fixtures") / "registry_before_case_mapping.sql");
        std::string sql((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(sql.empty());
        std::filesystem::create_directories(m_prefix / "drive_c");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_prefix / "machine.db").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }
};

TEST_F(RegOldMachine, OpensWithItsDataAndTheNewCaseMapping)
{
    auto listed = Winsim({"reg", "query", "HKLM\\Software\\Old"});
    ASSERT_EQ(listed.status, 0) << listed.output;
    // Subkeys in the new order; "я" and "Я", apart before, both stay.
    EXPECT_EQ(listed.output, "\n"
                             "HKEY_LOCAL_MACHINE\\Software\\Old\n"
                             "    Zeta    REG_SZ    1\n"
                             "    alpha    REG_SZ    2\n"
                             "    ÿ    REG_SZ    3\n"
                             "    Ÿ    REG_SZ    4\n"
                             "\n"
                             "HKEY_LOCAL_MACHINE\\Software\\Old\\A\n"
                             "HKEY_LOCAL_MACHINE\\Software\\Old\\b\n"
                             "HKEY_LOCAL_MACHINE\\Software\\Old\\c\n"
                             "HKEY_LOCAL_MACHINE\\Software\\Old\\Я\n"
                             "HKEY_LOCAL_MACHINE\\Software\\Old\\яблоко\n"
                             "HKEY_LOCAL_MACHINE\\Software\\Old\\я\n");

    auto found = Winsim({"reg", "query", "HKLM\\SOFTWARE\\OLD\\ЯБЛОКО", "/v", "ВЕС"});
    ASSERT_EQ(found.status, 0) << found.output;
    EXPECT_NE(found.output.find("Вес    REG_DWORD    0x7"), std::string::npos) << found.output;

    // The machine's own keys are there, and it takes new ones.
    EXPECT_EQ(Winsim({"reg", "query", "HKLM\\SYSTEM\\CurrentControlSet\\Services"}).status, 0);
    ASSERT_EQ(Winsim({"reg", "add", "HKLM\\Software\\Old\\Б", "/f"}).status, 0);
    auto again = Winsim({"reg", "query", "HKLM\\Software\\Old\\б"});
    EXPECT_EQ(again.status, 0) << again.output;
}
} // namespace
