#include "files_test_support.h"

#include <sys/stat.h>

namespace
{
using files_test::FolderTest;
using files_test::Handle;
using files_test::Opened;

class FilesCreate : public FolderTest
{
};

TEST_F(FilesCreate, DispositionsOnMissingAndExistingFiles)
{
    struct Case
    {
        const char* name;
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD lastError;
        const char* contentAfter; // null: no file afterwards
        DWORD access = GENERIC_READ | GENERIC_WRITE;
    } cases[] = {
        {"CREATE_NEW, missing", CREATE_NEW, false, true, 0, ""},
        {"CREATE_NEW, existing", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {"CREATE_ALWAYS, missing", CREATE_ALWAYS, false, true, 0, ""},
        {"CREATE_ALWAYS, existing", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {"CREATE_ALWAYS, existing, read access", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "", GENERIC_READ},
        {"CREATE_ALWAYS, existing, no access", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "", 0},
        {"OPEN_EXISTING, missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"OPEN_EXISTING, existing", OPEN_EXISTING, true, true, 0, "old"},
        {"OPEN_ALWAYS, missing", OPEN_ALWAYS, false, true, 0, ""},
        {"OPEN_ALWAYS, existing", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {"TRUNCATE_EXISTING, missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"TRUNCATE_EXISTING, existing", TRUNCATE_EXISTING, true, true, 0, ""},
    };
    for (const auto& c : cases)
    {
        std::filesystem::remove_all(m_host);
        std::filesystem::create_directory(m_host);
        if (c.exists)
            Put("File.txt", "old");
        SetLastError(0xDEAD);
        Handle h(Open(u"FILE.TXT", c.access, 0, c.disposition));
        EXPECT_EQ(Opened(h), c.opens) << c.name;
        EXPECT_EQ(GetLastError(), c.lastError) << c.name;
        h.Reset();
        // An existing file keeps the case of its name; a new one takes the case as written.
        std::string expectedName = c.exists ? "File.txt" : "FILE.TXT";
        if (c.contentAfter)
        {
            EXPECT_EQ(Content(expectedName), c.contentAfter) << c.name;
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_host), {}), c.contentAfter ? 1 : 0) << c.name;
    }
}

TEST_F(FilesCreate, RefusalsAndTheirErrors)
{
    Put("ro.txt", "x");
    Put("w.txt", "kept");
    std::filesystem::permissions(Host("ro.txt"), std::filesystem::perms::owner_read);
    std::filesystem::create_directory(Host("Dir"));
    ASSERT_EQ(::mkfifo(Host("pipe").c_str(), 0600), 0); // opened, it would wait for a writer
    struct Case
    {
        const char* name;
        std::u16string path;
        DWORD access;
        DWORD disposition;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {"folder of the file missing", u"nodir\\f.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
        {"truncate without write access", u"ro.txt", GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
        {"truncate with FILE_WRITE_DATA alone", u"w.txt", FILE_WRITE_DATA, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
        {"bad disposition", u"f.txt", GENERIC_READ, 6, 0, ERROR_INVALID_PARAMETER},
        {"read-only file for writing", u"ro.txt", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
        {"read-only file overwritten", u"ro.txt", GENERIC_READ, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
        {"directory without backup semantics", u"dir", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
        {"directory created anew", u"dir", GENERIC_READ, CREATE_NEW, FILE_FLAG_BACKUP_SEMANTICS, ERROR_ACCESS_DENIED},
        {"directory created anew, plain", u"dir", GENERIC_READ, CREATE_NEW, 0, ERROR_ACCESS_DENIED},
        {"directory overwritten", u"dir", GENERIC_READ, CREATE_ALWAYS, FILE_FLAG_BACKUP_SEMANTICS, ERROR_ACCESS_DENIED},
        {"invalid name", u"a|b", GENERIC_READ, CREATE_ALWAYS, 0, ERROR_INVALID_NAME},
        {"neither a file nor a directory", u"pipe", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases)
    {
        Handle h(Open(c.path, c.access, FILE_SHARE_READ, c.disposition, c.flags));
        EXPECT_FALSE(Opened(h)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(Content("ro.txt"), "x");
    EXPECT_EQ(Content("w.txt"), "kept");

    Handle device(CreateFileW(u"\\\\.\\NoSuchDevice", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(Opened(device));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileW(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FilesCreate, AReadFindsTheNameInAnyCaseAndNoLinkLeadsOut)
{
    Put("App.ini", "app");
    std::filesystem::create_directory(Host("Dir"));
    std::filesystem::create_symlink(Host("App.ini"), Host("inside"));
    std::filesystem::create_symlink("/etc/passwd", Host("outside"));
    struct Case
    {
        const char* name;
        std::u16string path;
        DWORD flags;
        const char* content; // null: refused with ERROR_ACCESS_DENIED; empty: a folder
    } cases[] = {
        {"as written", u"App.ini", 0, "app"},
        {"in another case", u"APP.INI", 0, "app"},
        {"through a link inside the machine", u"inside", 0, "app"},
        {"through a link that leads out", u"outside", 0, nullptr},
        {"a folder with backup semantics", u"Dir", FILE_FLAG_BACKUP_SEMANTICS, ""},
        {"a folder without", u"Dir", 0, nullptr},
    };
    for (const auto& c : cases)
    {
        Handle h(Open(c.path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, c.flags));
        ASSERT_EQ(Opened(h), c.content != nullptr) << c.name;
        if (!c.content)
        {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.name;
            continue;
        }
        char buffer[8] = {};
        DWORD read = 0;
        EXPECT_EQ(ReadFile(h.Get(), buffer, sizeof buffer, &read, nullptr) != 0, *c.content != 0) << c.name;
        EXPECT_EQ(std::string(buffer, read), c.content) << c.name;
    }
}

TEST_F(FilesCreate, DeviceNamesAreDevicesNotFiles)
{
    // NUL takes writes and reads nothing, in any folder and with any extension.
    for (const char16_t* name : {u"NUL", u"nul.txt", u"Nul "})
    {
        SCOPED_TRACE(winsim::text::ToUtf8(name));
        Handle h(Open(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
        ASSERT_TRUE(Opened(h));
        DWORD done = 0;
        char buffer[4];
        EXPECT_TRUE(WriteFile(h.Get(), "data", 4, &done, nullptr));
        EXPECT_EQ(done, 4u);
        EXPECT_TRUE(ReadFile(h.Get(), buffer, sizeof buffer, &done, nullptr));
        EXPECT_EQ(done, 0u);
    }
    EXPECT_TRUE(Opened(Handle(CreateFileW(u"\\\\.\\NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr))));
    // The machine has no printer or ports; the other functions find no file of such a name.
    EXPECT_FALSE(Opened(Handle(Open(u"COM1", GENERIC_WRITE, 0, OPEN_ALWAYS))));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(CreateDirectoryW(Path(u"aux").c_str(), nullptr));
    EXPECT_FALSE(DeleteFileW(Path(u"nul").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(Path(u"PRN").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(std::filesystem::is_empty(m_host)) << "no file or folder was made for a device";
    // Names that only begin like a device are files.
    EXPECT_TRUE(Opened(Handle(Open(u"CONFIG.txt", GENERIC_WRITE, 0, CREATE_NEW))));
    EXPECT_TRUE(Opened(Handle(Open(u"COM10", GENERIC_WRITE, 0, CREATE_NEW))));
}

TEST_F(FilesCreate, DirectoryOpensWithBackupSemantics)
{
    std::filesystem::create_directory(Host("Dir"));
    Handle h(Open(u"DIR", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    ASSERT_TRUE(Opened(h));
    char buffer[4];
    DWORD read = 0;
    EXPECT_FALSE(ReadFile(h.Get(), buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
}

TEST_F(FilesCreate, ReadOnlyAttributeAndDeleteOnClose)
{
    {
        Handle h(Open(u"ro.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(Opened(h));
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(h.Get(), "abc", 3, &written, nullptr)); // the creating handle may write
    }
    EXPECT_EQ(GetFileAttributesW(Path(u"ro.txt").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    // The mark refuses what writes the file; as much as allowed is what does not write it.
    struct Case
    {
        const char* name;
        DWORD access;
        DWORD flags;
        bool opens; // else ERROR_ACCESS_DENIED
    } cases[] = {
        {"for writing", GENERIC_WRITE, 0, false},
        {"for reading", GENERIC_READ, 0, true},
        {"as much as allowed", MAXIMUM_ALLOWED, 0, true},
        {"as much as allowed and for writing", MAXIMUM_ALLOWED | FILE_WRITE_DATA, 0, false},
        {"as much as allowed, deleted on close", MAXIMUM_ALLOWED, FILE_FLAG_DELETE_ON_CLOSE, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        Handle h(Open(u"ro.txt", c.access, FILE_SHARE_READ, OPEN_EXISTING, c.flags));
        ASSERT_EQ(Opened(h), c.opens);
        if (!c.opens)
        {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            continue;
        }
        char byte = 0;
        DWORD done = 0;
        EXPECT_TRUE(ReadFile(h.Get(), &byte, 1, &done, nullptr));
        EXPECT_EQ(byte, 'a');
        EXPECT_FALSE(WriteFile(h.Get(), "x", 1, &done, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(Content("ro.txt"), "abc");

    Handle temp(Open(u"temp.txt", GENERIC_WRITE | DELETE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE));
    ASSERT_TRUE(Opened(temp));
    EXPECT_TRUE(std::filesystem::exists(Host("temp.txt")));
    temp.Reset();
    EXPECT_FALSE(std::filesystem::exists(Host("temp.txt")));
}

TEST_F(FilesCreate, CloseHandleAndStaleHandles)
{
    HANDLE h = Open(u"f.txt", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(h));
}
} // namespace
