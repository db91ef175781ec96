// File and folder security: the default descriptors of a fresh machine against a standard
// user, an administrator and a second standard user, and what new and host-placed files inherit.
#include "files_test_support.h"
#include "security_test_support.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include "files/default_folders.h"

#include <sys/xattr.h>

#include <fstream>
#include <functional>
#include <memory>

namespace
{
namespace fs = std::filesystem;
using files_test::Handle;

const std::u16string kBob = u"S-1-5-21-7-7-7-1001";
const std::u16string kAlice = u"S-1-5-21-7-7-7-1002";

// A machine with the folders and descriptors of a fresh Windows, two standard users ("bob",
// "alice") and an administrator ("root"), and a few files the host put there.
class FileSecurity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rxtest::AddUser(u"bob", kBob, {u"Users"});
        rxtest::AddUser(u"alice", kAlice, {u"Users"});
        rxtest::AddUser(u"root", u"S-1-5-21-7-7-7-1003", {u"Administrators", u"Users"});
        winsim::files::CreateDefaultFolders();
        fs::create_directories(Host("Program Files/Vendor/Product"));
        Put("Program Files/Vendor/Product/Service.exe", "image");
        Put("Windows/System32/kernel32.dll", "library");
        Put("Windows/win.ini", "[fonts]\n");
        Put("Users/alice/secret.txt", "alice's");
        Put("Users/alice/a.ini", "[s]\nk=v\n");
        fs::create_directories(Host("Program Files/Vendor/Empty"));
    }
    void TearDown() override
    {
        // The other tests of this process run on a drive without file security.
        for (const char* folder : {"Windows", "Program Files", "Users", "Shared", "Mine"})
            fs::remove_all(Host(folder));
        ::removexattr(winsim::machine::DriveRoot('C').c_str(), "user.winsim.security");
    }

    static fs::path Host(const std::string& below) { return winsim::machine::DriveRoot('C') / below; }
    // C:\Shared with the descriptor of `sddl`, its folder Sub, and in Sub a file made through
    // the layer and one the host put there.
    static void MakeShared(const std::u16string& sddl)
    {
        PSECURITY_DESCRIPTOR sd = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr));
        SECURITY_ATTRIBUTES attributes{sizeof attributes, sd, FALSE};
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Shared", &attributes));
        LocalFree(sd);
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Shared\\Sub", nullptr));
        HANDLE made = CreateFileW(u"C:\\Shared\\Sub\\made.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(made, INVALID_HANDLE_VALUE);
        CloseHandle(made);
        Put("Shared/Sub/copied.txt", "by the host");
    }
    static constexpr const char16_t* kSharedFiles[] = {u"C:\\Shared\\Sub\\made.txt", u"C:\\Shared\\Sub\\copied.txt"};
    static void Put(const std::string& below, const std::string& content) { std::ofstream(Host(below)) << content; }
};

bool OpenFile(const std::u16string& path, DWORD access, DWORD disposition)
{
    Handle h(CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, 0, nullptr));
    return static_cast<bool>(h);
}

// One attempt: true when it succeeded; GetLastError tells why not.
struct Attempt
{
    const char* name;
    std::function<bool()> run;
};

std::vector<Attempt> ProtectedAttempts()
{
    return {
        {"replace a service's image",
         [] {
             return OpenFile(u"C:\\Program Files\\Vendor\\Product\\Service.exe", GENERIC_WRITE, CREATE_ALWAYS);
         }},
        {"truncate a library through a read handle",
         [] { return OpenFile(u"C:\\Windows\\System32\\kernel32.dll", GENERIC_READ, CREATE_ALWAYS); }},
        {"create a library in System32",
         [] { return OpenFile(u"C:\\Windows\\System32\\evil.dll", GENERIC_WRITE, CREATE_NEW); }},
        {"create a folder in Program Files", [] { return CreateDirectoryW(u"C:\\Program Files\\Evil", nullptr) != 0; }},
        {"create folders below Windows",
         [] {
             int rc = SHCreateDirectoryExW(nullptr, u"C:\\Windows\\Evil\\Deeper", nullptr);
             SetLastError(static_cast<DWORD>(rc));
             return rc == ERROR_SUCCESS;
         }},
        {"delete a protected file", [] { return DeleteFileW(u"C:\\Windows\\System32\\kernel32.dll") != 0; }},
        {"remove a product folder", [] { return RemoveDirectoryW(u"C:\\Program Files\\Vendor\\Empty") != 0; }},
        {"write a system ini file",
         [] { return WritePrivateProfileStringW(u"fonts", u"evil", u"1", u"win.ini") != 0; }},
        {"create a system ini file",
         [] { return WritePrivateProfileStringW(u"a", u"b", u"1", u"C:\\Windows\\evil.ini") != 0; }},
        {"read another user's file",
         [] { return OpenFile(u"C:\\Users\\alice\\secret.txt", GENERIC_READ, OPEN_EXISTING); }},
        {"list another user's profile",
         [] {
             WIN32_FIND_DATAW data;
             HANDLE h = FindFirstFileW(u"C:\\Users\\alice\\*", &data);
             return h != INVALID_HANDLE_VALUE && FindClose(h);
         }},
        {"read another user's ini file",
         [] {
             WCHAR buffer[16];
             GetPrivateProfileStringW(u"s", u"k", u"", buffer, 16, u"C:\\Users\\alice\\a.ini");
             return std::u16string(buffer) == u"v";
         }},
    };
}

TEST_F(FileSecurity, AStandardUserIsRefusedWhatWindowsRefuses)
{
    auto attempts = ProtectedAttempts();
    for (const auto& attempt : attempts)
    {
        SCOPED_TRACE(attempt.name);
        rxtest::ActAs bob(u"bob");
        ASSERT_TRUE(bob.Ok());
        SetLastError(0);
        EXPECT_FALSE(attempt.run());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(std::ifstream(Host("Program Files/Vendor/Product/Service.exe")).get(), 'i');
    EXPECT_TRUE(fs::exists(Host("Windows/System32/kernel32.dll")));
    EXPECT_EQ(fs::file_size(Host("Windows/System32/kernel32.dll")), 7u);
}

TEST_F(FileSecurity, AnAdministratorMayDoTheSame)
{
    for (const auto& attempt : ProtectedAttempts())
    {
        SCOPED_TRACE(attempt.name);
        rxtest::ActAs root(u"root");
        ASSERT_TRUE(root.Ok());
        EXPECT_TRUE(attempt.run()) << GetLastError();
    }
}

TEST_F(FileSecurity, AStandardUserMayUseWhatIsHis)
{
    rxtest::ActAs bob(u"bob");
    ASSERT_TRUE(bob.Ok());
    EXPECT_TRUE(OpenFile(u"C:\\Program Files\\Vendor\\Product\\Service.exe", GENERIC_READ | GENERIC_EXECUTE,
                         OPEN_EXISTING));
    EXPECT_TRUE(OpenFile(u"C:\\Users\\bob\\notes.txt", GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
    EXPECT_TRUE(DeleteFileW(u"C:\\Users\\bob\\notes.txt"));
    // C:\ lets him make a folder, and what he makes there he may change.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Mine", nullptr));
    EXPECT_TRUE(OpenFile(u"C:\\Mine\\a.txt", GENERIC_WRITE, CREATE_NEW));
    EXPECT_FALSE(OpenFile(u"C:\\loose.txt", GENERIC_WRITE, CREATE_NEW));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Listing C:\Users lets him see that alice's folder exists, not what it holds.
    EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\alice"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesW(u"C:\\Users\\alice\\secret.txt"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileSecurity, NewAndHostPlacedFilesInheritTheirFolder)
{
    // A folder shared between the administrators and bob only.
    MakeShared(u"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;" + kBob + u")");
    for (const char16_t* file : kSharedFiles)
    {
        {
            rxtest::ActAs bob(u"bob");
            EXPECT_TRUE(OpenFile(file, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
        }
        rxtest::ActAs alice(u"alice");
        EXPECT_FALSE(OpenFile(file, GENERIC_READ, OPEN_EXISTING));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
}
TEST_F(FileSecurity, ADescriptorChangedElsewhereRulesTheNextOpen)
{
    // The descriptors as the layer stores them, taken from two folders made with them.
    auto Stored = [](const std::u16string& sddl, const char16_t* folder, const std::string& host) {
        PSECURITY_DESCRIPTOR sd = nullptr;
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr));
        SECURITY_ATTRIBUTES attributes{sizeof attributes, sd, FALSE};
        EXPECT_TRUE(CreateDirectoryW(folder, &attributes));
        LocalFree(sd);
        char buffer[1024];
        ssize_t n = ::getxattr(Host(host).c_str(), "user.winsim.security", buffer, sizeof buffer);
        EXPECT_GT(n, 0);
        return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    };
    CreateDirectoryW(u"C:\\Mine", nullptr);
    const std::string admins = Stored(u"D:P(A;OICI;FA;;;BA)", u"C:\\Mine\\Admins", "Mine/Admins");
    const std::string alice =
        Stored(u"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;" + kAlice + u")", u"C:\\Mine\\Alice", "Mine/Alice");
    MakeShared(u"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;" + kAlice + u")");
    fs::create_directories(Host("Shared/Placed/Deeper"));
    Put("Shared/Placed/Deeper/file.txt", "by the host");

    // Another process (here the host) changes a descriptor that rules a file right after each
    // open looked at it: that of the folder that passes its entries down from one to the other,
    // those of one of the host's folders below it and of the file itself from none to their own.
    struct Change
    {
        const char* below; // the folder or file that changes
        const std::string* refusing;
        const std::string* admitting; // null: no descriptor of its own
    };
    const Change changes[] = {{"Shared", &admins, &alice},
                              {"Shared/Placed", &admins, nullptr},
                              {"Shared/Placed/Deeper/file.txt", &admins, nullptr}};
    for (const Change& change : changes)
    {
        const fs::path changed = Host(change.below);
        for (int round = 0; round < 40; ++round)
        {
            const bool admits = round % 2 == 1; // the last round admits again
            const std::string* sd = admits ? change.admitting : change.refusing;
            if (sd)
                ASSERT_EQ(::setxattr(changed.c_str(), "user.winsim.security", sd->data(), sd->size(), 0), 0);
            else
                ::removexattr(changed.c_str(), "user.winsim.security");
            rxtest::ActAs as(u"alice");
            EXPECT_EQ(OpenFile(u"C:\\Shared\\Placed\\Deeper\\file.txt", GENERIC_READ, OPEN_EXISTING), admits)
                << change.below << " round " << round;
        }
    }
}

TEST_F(FileSecurity, NamedSecurityReadsAndChangesAFilesDescriptor)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(u"C:\\Program Files", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    LPWSTR text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                     &text, nullptr));
    EXPECT_EQ(std::u16string(text), u"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");
    LocalFree(text);
    LocalFree(sd);
    EXPECT_EQ(GetNamedSecurityInfoW(u"C:\\Program Files\\Missing", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // A folder whose new entry reaches the files below it, stored or placed by the host.
    auto Descriptor = [](const std::u16string& sddl) {
        PSECURITY_DESCRIPTOR made = nullptr;
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &made, nullptr));
        return made;
    };
    auto DaclOf = [](PSECURITY_DESCRIPTOR of) {
        BOOL present = FALSE, defaulted = FALSE;
        PACL list = nullptr;
        GetSecurityDescriptorDacl(of, &present, &list, &defaulted);
        return list;
    };
    auto Sddl = [](const char16_t* path) {
        PSECURITY_DESCRIPTOR read = nullptr;
        LPWSTR out = nullptr;
        std::u16string result;
        if (GetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                                  &read) == ERROR_SUCCESS &&
            ConvertSecurityDescriptorToStringSecurityDescriptorW(read, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &out,
                                                                 nullptr))
            result = out;
        LocalFree(out);
        LocalFree(read);
        return result;
    };
    MakeShared(u"D:P(A;OICI;FA;;;BA)");
    for (const char16_t* file : kSharedFiles)
    {
        rxtest::ActAs alice(u"alice");
        EXPECT_FALSE(OpenFile(file, GENERIC_WRITE, OPEN_EXISTING));
    }

    sd = Descriptor(u"D:(A;OICI;FA;;;BA)(A;OICI;FA;;;" + kAlice + u")");
    std::u16string shared = u"C:\\Shared";
    {
        rxtest::ActAs bob(u"bob");
        EXPECT_EQ(SetNamedSecurityInfoW(shared.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        DaclOf(sd), nullptr),
                  static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    ASSERT_EQ(SetNamedSecurityInfoW(shared.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    DaclOf(sd), nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    LocalFree(sd);
    EXPECT_EQ(Sddl(u"C:\\Shared"), u"D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;" + kAlice + u")");
    for (const char16_t* file : kSharedFiles)
    {
        rxtest::ActAs alice(u"alice");
        EXPECT_TRUE(OpenFile(file, GENERIC_WRITE, OPEN_EXISTING)) << GetLastError();
    }

    // An entry set on a folder without protection comes before what its folder passes on.
    sd = Descriptor(u"D:(A;;FA;;;" + kBob + u")");
    std::u16string sub = u"C:\\Shared\\Sub";
    ASSERT_EQ(SetNamedSecurityInfoW(sub.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    DaclOf(sd), nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    LocalFree(sd);
    EXPECT_EQ(Sddl(u"C:\\Shared\\Sub"),
              u"D:AI(A;;FA;;;" + kBob + u")(A;OICIID;FA;;;BA)(A;OICIID;FA;;;" + kAlice + u")");
}
} // namespace
