#include "core/machine.h"
#include "core/paths.h"
#include "core/process_context.h"
#include "core/text.h"

#include <winerror.h>

#include <gtest/gtest.h>

#include <fstream>

namespace
{
namespace fs = std::filesystem;
using winsim::paths::FullPath;
using winsim::paths::Map;
using winsim::paths::Mapped;

// Sets the process's current directory for one test.
class CurrentDirectory
{
public:
    explicit CurrentDirectory(std::u16string dir) : m_saved(winsim::process::Current().currentDirectory)
    {
        winsim::process::Current().currentDirectory = std::move(dir);
    }
    ~CurrentDirectory() { winsim::process::Current().currentDirectory = m_saved; }

private:
    std::u16string m_saved;
};

TEST(PathsMapping, FullPathNormalises)
{
    CurrentDirectory cwd(u"C:\\Work\\Dir");
    struct Case
    {
        const char* name;
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {"mixed separators and case kept", u"c:/Program Files\\Korvalenti//X", u"C:\\Program Files\\Korvalenti\\X"},
        {"dot-dot stops at the root", u"C:\\a\\..\\..\\..\\b", u"C:\\b"},
        {"dot and trailing separator", u"C:\\a\\.\\b\\", u"C:\\a\\b"},
        {"drive root", u"d:", u"D:\\"},
        {"long-path prefix", u"\\\\?\\C:\\x", u"C:\\x"},
        {"relative to the current directory", u"sub\\f.txt", u"C:\\Work\\Dir\\sub\\f.txt"},
        {"relative dot-dot", u"..\\..\\..\\up", u"C:\\up"},
        {"rooted on the current drive", u"\\root", u"C:\\root"},
        {"same drive, relative", u"C:f", u"C:\\Work\\Dir\\f"},
        {"other drive, relative", u"E:f", u"E:\\f"},
        {"trailing dots and spaces", u"C:\\dir. \\name.txt. ", u"C:\\dir\\name.txt"},
        {"empty", u"", u""},
        {"UNC", u"\\\\server\\share\\x", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FullPath(c.in), c.out) << c.name;
}

class PathsMap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = winsim::machine::DriveRoot('C') / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_root / "Program Files" / "Korvalenti");
        std::ofstream(m_root / "Program Files" / "Korvalenti" / "App.ini") << "x";
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::u16string Windows(std::u16string rest) const
    {
        return u"C:\\" + winsim::text::FromUtf8(m_root.filename().string()) + rest;
    }

    fs::path m_root;
};

TEST_F(PathsMap, NamesMatchWithoutCaseAndKeepTheirCase)
{
    Mapped m;
    DWORD error = 0;
    ASSERT_TRUE(Map(Windows(u"/PROGRAM FILES\\korvalenti/app.INI"), m, error));
    EXPECT_EQ(m.host, fs::weakly_canonical(m_root / "Program Files" / "Korvalenti" / "App.ini"));
    EXPECT_EQ(m.missing, 0u);
    EXPECT_EQ(winsim::paths::ToWindows(m.host), Windows(u"\\Program Files\\Korvalenti\\App.ini"));

    ASSERT_TRUE(Map(Windows(u"\\program files\\New\\Sub.txt"), m, error));
    EXPECT_EQ(m.host, fs::weakly_canonical(m_root / "Program Files") / "New" / "Sub.txt");
    EXPECT_EQ(m.missing, 2u);
    EXPECT_FALSE(m.parentIsDirectory);

    ASSERT_TRUE(Map(Windows(u"\\program files\\korvalenti\\New.ini"), m, error));
    EXPECT_EQ(m.missing, 1u);
    EXPECT_TRUE(m.parentIsDirectory);

    // A name below a file does not exist either.
    ASSERT_TRUE(Map(Windows(u"\\program files\\korvalenti\\app.ini\\x"), m, error));
    EXPECT_EQ(m.missing, 1u);
    EXPECT_FALSE(m.parentIsDirectory);
}

TEST_F(PathsMap, DotDotAtTheRootStaysOnTheDrive)
{
    Mapped m;
    DWORD error = 0;
    ASSERT_TRUE(Map(u"C:\\..\\..\\..\\etc\\passwd", m, error));
    EXPECT_EQ(m.host, fs::weakly_canonical(winsim::machine::DriveRoot('C')) / "etc" / "passwd");
    EXPECT_EQ(m.windows, u"C:\\etc\\passwd");
}

TEST_F(PathsMap, LinksInsideAreFollowedLinksOutAreRefused)
{
    fs::create_directory_symlink(m_root / "Program Files", m_root / "inside");
    fs::create_directory_symlink("/", m_root / "outside");
    fs::create_directory_symlink("../../..", m_root / "upward");
    fs::create_symlink("/etc/passwd", m_root / "file-out");

    Mapped m;
    DWORD error = 0;
    ASSERT_TRUE(Map(Windows(u"\\Inside\\KORVALENTI\\app.ini"), m, error));
    EXPECT_EQ(m.host, fs::weakly_canonical(m_root / "Program Files" / "Korvalenti" / "App.ini"));

    for (std::u16string path : {u"\\outside\\etc\\passwd", u"\\outside", u"\\upward\\x", u"\\file-out"})
    {
        EXPECT_FALSE(Map(Windows(path), m, error)) << winsim::text::ToUtf8(path);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
}

TEST(PathsMapErrors, PathsThatNameNothingOfTheMachine)
{
    struct Case
    {
        std::u16string in;
        DWORD error;
    } cases[] = {
        {u"", ERROR_PATH_NOT_FOUND},
        {u"Q:\\no-such-drive", ERROR_PATH_NOT_FOUND},
        {u"\\\\server\\share", ERROR_BAD_NETPATH},
        {u"\\\\.\\PhysicalDrive0", ERROR_FILE_NOT_FOUND},
        {u"C:\\NUL", ERROR_FILE_NOT_FOUND},
        {u"C:\\logs\\con.txt", ERROR_FILE_NOT_FOUND},
        {u"C:\\logs\\Com9 ", ERROR_FILE_NOT_FOUND},
        {u"aux", ERROR_FILE_NOT_FOUND},
        {u"C:\\a<b", ERROR_INVALID_NAME},
        {u"C:\\dir\\wild*", ERROR_INVALID_NAME},
        {u"C:\\x:stream", ERROR_INVALID_NAME},
    };
    for (const auto& c : cases)
    {
        Mapped m;
        DWORD error = 0;
        EXPECT_FALSE(Map(c.in, m, error)) << winsim::text::ToUtf8(c.in);
        EXPECT_EQ(error, c.error) << winsim::text::ToUtf8(c.in);
    }
}

TEST(PathsToWindows, OutsideTheDrivesIsEmpty)
{
    EXPECT_EQ(winsim::paths::ToWindows(winsim::machine::DriveRoot('C')), u"C:\\");
    EXPECT_EQ(winsim::paths::ToWindows(winsim::machine::Prefix() / "machine.db"), u"");
    EXPECT_EQ(winsim::paths::ToWindows("/etc/passwd"), u"");
}
} // namespace
